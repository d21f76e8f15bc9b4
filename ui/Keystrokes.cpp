/*
 * Collects a frame's typed text and answers questions about its key presses. The pressed and take
 * methods for a chord or key share find, which skips repeats and presses already taken.
 */
#include "ui/Keystrokes.h"

#include "platform/Utf8.h"

void Keystrokes::typeCharacter(char32_t c) {
    if (c < 0x20 || (c >= 0x7f && c < 0xa0) || (c >= 0xd800 && c < 0xe000) || c > 0x10ffff) return;
    char utf8[4];
    const std::size_t n = Utf8::encode(c, utf8);
    typedText.append(utf8, n);
    // The character's bytes leave the stack with it.
    for (char& b : utf8) *static_cast<volatile char*>(&b) = 0;
}

// The pointer goes into presses, so it is valid only until that vector next changes.
const Keystroke* Keystrokes::find(const Chord& chord, bool anyShift) const {
    for (const Keystroke& p : presses) {
        if (p.repeat || p.taken || p.key != chord.key) continue;
        if (p.control == chord.control && p.alt == chord.alt && (anyShift || p.shift == chord.shift)) return &p;
    }
    return nullptr;
}

Keystroke* Keystrokes::find(const Chord& chord, bool anyShift) {
    // Casting const away is allowed here because this overload runs on a non-const object.
    return const_cast<Keystroke*>(static_cast<const Keystrokes&>(*this).find(chord, anyShift));
}

bool Keystrokes::pressed(const Chord& chord) const { return find(chord, false) != nullptr; }

bool Keystrokes::pressed(sf::Keyboard::Key key) const { return find(Chord{key}, true) != nullptr; }

bool Keystrokes::take(const Chord& chord) {
    Keystroke* p = find(chord, false);
    // The press stays in keys() with its flag set; only the queries here pass over it.
    if (p != nullptr) p->taken = true;
    return p != nullptr;
}

bool Keystrokes::take(sf::Keyboard::Key key) {
    Keystroke* p = find(Chord{key}, true);
    if (p != nullptr) p->taken = true;
    return p != nullptr;
}

bool Keystrokes::pressedWithAnyModifier(sf::Keyboard::Key key) const {
    for (const Keystroke& p : presses) {
        if (!p.repeat && !p.taken && p.key == key) return true;
    }
    return false;
}
