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
};

class Keystrokes {
public:
    // A press, after the text typed so far.
    void press(sf::Keyboard::Key key, bool control, bool shift, bool alt) {
        presses.push_back({key, control, shift, alt, typedText.size()});
    }
    // A typed character, as UTF-8; control characters, DEL, surrogates and what lies past
    // U+10FFFF are dropped (the keys say what Enter, Tab and Backspace do).
    void typeCharacter(char32_t codePoint);

    [[nodiscard]] const std::vector<Keystroke>& keys() const { return presses; }
    [[nodiscard]] const SecretBytes& text() const { return typedText; }
    [[nodiscard]] bool empty() const { return presses.empty() && typedText.empty(); }
    // The frame is done: the presses go and the text is wiped.
    void clear() {
        presses.clear();
        typedText.clear();
    }

private:
    std::vector<Keystroke> presses;
    SecretBytes typedText;
};
