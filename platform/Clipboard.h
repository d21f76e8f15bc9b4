#pragma once
#include <cstddef>
#include <memory>

#include "platform/SecretBytes.h"

// The desktop clipboard, holding text. Everything the vault copies is a secret: the layer marks
// it so that clipboard managers and history keep no copy (on X11 x-kde-passwordManagerHint
// "secret"; on Windows the formats that keep it out of the monitor, the history and the cloud
// clipboard).
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces whatever the clipboard holds with bytes (UTF-8 text; other 8-bit text passes as
    // it is, one Latin-1 character per byte). False when the clipboard could not be taken; it
    // then holds what it held before.
    // Whatever copies of the bytes the layer keeps are wiped when they go.
    [[nodiscard]] virtual bool setText(const SecretBytes& bytes) = 0;
    // Empties the clipboard whatever it holds, also text another program placed there.
    [[nodiscard]] virtual bool clear() = 0;
    // Empties the clipboard only while it still holds the last text setText placed there; what
    // another program copied since is left alone. For locking and closing the vault. False
    // when the vault's text is still there: the clipboard could not be emptied.
    [[nodiscard]] virtual bool clearIfOwn() = 0;

    // What a paste found.
    enum class Read {
        text,      // into holds the clipboard's text as UTF-8
        empty,     // the clipboard holds no text
        tooLarge,  // more than limit bytes; into is empty and found says how many there were
        failed,    // the clipboard could not be read in time
    };
    // Reads the clipboard's text as UTF-8 into into (emptied first), at most limit bytes; the
    // layer's own copies are wiped. Bounded: a clipboard owner that does not answer is failed.
    [[nodiscard]] virtual Read getText(SecretBytes& into, std::size_t limit, std::size_t& found) = 0;
};

std::unique_ptr<Clipboard> makeSystemClipboard();
