#pragma once
#include <memory>

#include "platform/SecretBytes.h"

// The desktop clipboard, holding 8-bit text.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces whatever the clipboard holds with bytes, one character per byte. False when the
    // clipboard could not be taken; it then holds what it held before. Whatever copies of the
    // bytes the layer keeps are wiped when they go.
    [[nodiscard]] virtual bool setText(const SecretBytes& bytes) = 0;
    // Empties the clipboard whatever it holds, also text another program placed there.
    [[nodiscard]] virtual bool clear() = 0;
    // Empties the clipboard only while it still holds the last text setText placed there; what
    // another program copied since is left alone. For locking and closing the vault. False
    // when the vault's text is still there: the clipboard could not be emptied.
    [[nodiscard]] virtual bool clearIfOwn() = 0;
};

std::unique_ptr<Clipboard> makeSystemClipboard();
