#pragma once
// What the keyboard gave a frame, in the order it came: key presses (the system's repeats of a
// held key included, each one a press) and typed text. The App fills it from the window's
// events in the event pass and empties it after the update pass; text fields of the vault's own
// (the editor, its find bar) read it. Typed text is a secret: it is kept in SecretBytes, as
// UTF-8, and wiped when the frame is done with it.
#include <cstddef>
#include <vector>

#include <SFML/Window/Keyboard.hpp>

#include "platform/SecretBytes.h"

struct Keystroke {
    sf::Keyboard::Key key = sf::Keyboard::Unknown;
    bool control = false;
    bool shift = false;
    bool alt = false;
    // Bytes of typed text that came before this press.
    std::size_t textBefore = 0;
    // The system's repeat of a key held down since an earlier press: an edit repeats, a command
    // (submit, close, a tool bar shortcut) acts once per press and skips it.
    bool repeat = false;
    // A command took it: the panels under the one that did never see it (Escape closes only the
    // topmost dialog).
    bool taken = false;
};

// The modifiers a command's key wants, all three stated: Ctrl+S is no Ctrl+Shift+S.
struct Chord {
    sf::Keyboard::Key key = sf::Keyboard::Unknown;
    bool control = false;
    bool shift = false;
    bool alt = false;
};

class Keystrokes {
public:
    // A press, after the text typed so far.
    void press(sf::Keyboard::Key key, bool control, bool shift, bool alt, bool repeat = false) {
        presses.push_back({key, control, shift, alt, typedText.size(), repeat, false});
    }
    // A typed character, as UTF-8; control characters, DEL, surrogates and what lies past
    // U+10FFFF are dropped (the keys say what Enter, Tab and Backspace do).
    void typeCharacter(char32_t codePoint);

    [[nodiscard]] const std::vector<Keystroke>& keys() const { return presses; }
    [[nodiscard]] const SecretBytes& text() const { return typedText; }
    // A new press (no repeat) of exactly this chord came in this frame.
    [[nodiscard]] bool pressed(const Chord& chord) const;
    // A new press of key, with neither Control nor Alt (Shift may be held).
    [[nodiscard]] bool pressed(sf::Keyboard::Key key) const;
    // A new press of key, whatever modifiers are held (a password screen's Enter).
    [[nodiscard]] bool pressedWithAnyModifier(sf::Keyboard::Key key) const;
    // The same, and the press is taken: later asks for it in this frame find none. The App asks
    // from the topmost open dialog down.
    [[nodiscard]] bool take(const Chord& chord);
    [[nodiscard]] bool take(sf::Keyboard::Key key);
    [[nodiscard]] bool empty() const { return presses.empty() && typedText.empty(); }
    // The frame is done: the presses go and the text is wiped.
    void clear() {
        presses.clear();
        typedText.clear();
    }

private:
    [[nodiscard]] Keystroke* find(const Chord& chord, bool anyShift);
    [[nodiscard]] const Keystroke* find(const Chord& chord, bool anyShift) const;

    std::vector<Keystroke> presses;
    SecretBytes typedText;
};
