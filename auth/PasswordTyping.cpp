#include "auth/PasswordTyping.h"

#include "ui/Frame.h"

namespace PasswordTyping {
namespace {

// Keys that reach a text field as control characters but edit rather than type: the screens
// read them as held keys, and one handled after its key went up (a key repeat queued behind a
// slow frame) is no character at all.
bool isEditingKey(sf::Uint32 codePoint) {
    // Tab moves between fields.
    return codePoint == '\t' || codePoint == '\b' || codePoint == '\r' || codePoint == '\n' || codePoint == 0x1B || codePoint == 0x7F;
}

}  // namespace

bool accepts(sf::Uint32 codePoint) {
    // C0 and C1 controls and DEL are no characters one could type again reliably.
    return (codePoint >= 0x20 && codePoint < 0x7F) || (codePoint >= 0xA0 && codePoint <= 0xFF);
}

Effect type(const Frame& frame, const sf::Event& event, SecretBytes& typed, SecretBytes& masked) {
    if (event.type != sf::Event::TextEntered) return Effect::none;
    const bool backspace = frame.keyPressed(sf::Keyboard::BackSpace);
    const bool enter = frame.keyPressed(sf::Keyboard::Enter);
    if (enter) return Effect::none;
    if (backspace) {
        if (typed.empty()) return Effect::none;
        typed.pop_back();
        masked.pop_back();
        return Effect::removed;
    }
    const sf::Uint32 codePoint = event.text.unicode;
    if (isEditingKey(codePoint)) return Effect::none;
    if (!accepts(codePoint)) return Effect::refused;
    typed.push_back(static_cast<char>(static_cast<unsigned char>(codePoint)));
    masked.push_back('*');
    return Effect::appended;
}

}  // namespace PasswordTyping
