#pragma once
#include <array>
#include <vector>

#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/Sprite.hpp>
#include <SFML/Graphics/Text.hpp>
#include <SFML/Window/Mouse.hpp>

// The pointer rectangles: 5x5, white 1-pixel outline, so the hit box is 7x7
// (one pixel above/left of the position, six below/right).
[[nodiscard]] sf::RectangleShape makePointerShape();

// Two boxes hit when they overlap with a positive area; touching edges do not hit.
[[nodiscard]] inline bool hits(const sf::FloatRect& a, const sf::FloatRect& b) { return a.intersects(b); }

template <class A, class B>
[[nodiscard]] bool hits(const A& a, const B& b) {
    return hits(a.getGlobalBounds(), b.getGlobalBounds());
}

// Off-screen coordinates for widgets that must not show or be hit: far beyond any window. Each
// widget keeps the one it has always been parked at.
namespace Parked {
inline constexpr float near = 99999.f;      // the New-File form, the editor, the export pop-up
inline constexpr float far = 999999.f;      // the delete dialog, the options pop-up, the tools
inline constexpr float farther = 9999999.f; // the donate panel's text and button
inline constexpr float toolTip = 1e9f;
}  // namespace Parked

// The box a press at point hits with: the pointer rectangle's own hit box placed there.
[[nodiscard]] inline sf::FloatRect pointerBox(sf::Vector2f point) { return {point.x - 1.f, point.y - 1.f, 7.f, 7.f}; }

// The pointer's button presses of one frame, from the window's own press and release events, with
// where each happened. Only presses that began inside the vault's window while it had focus
// exist here: a click on another program's window lying over the vault never reaches it, and a
// button held down is one press however many frames it spans.
class PointerButtons {
public:
    struct Press {
        sf::Mouse::Button button;
        sf::Vector2f position;
    };

    // The App feeds its event pass through these.
    void press(sf::Mouse::Button button, sf::Vector2f position);
    void release(sf::Mouse::Button button);
    // Focus went to another window: whatever is held there is no longer this window's press.
    void releaseAll() { held = {}; }
    // After the frame's update pass: its presses are spent.
    void frameDone() { presses.clear(); }

    [[nodiscard]] const std::vector<Press>& thisFrame() const { return presses; }
    // A press that began in this window and has not been let go.
    [[nodiscard]] bool isHeld(sf::Mouse::Button button) const;

private:
    std::vector<Press> presses;
    std::array<bool, sf::Mouse::ButtonCount> held{};
};

// Keys are levels read every frame; this tells the frame in which a key press began, for the
// actions that must happen once per press however long the key is held.
class PressEdge {
public:
    // Call once per frame with the key's state.
    [[nodiscard]] bool started(bool down) {
        const bool began = down && !wasDown;
        wasDown = down;
        return began;
    }

private:
    bool wasDown = false;
};

// Hovered sprites are drawn at full white, the others dimmed.
inline void tintByHover(sf::Sprite& sprite, const sf::RectangleShape& pointerRect) {
    sprite.setColor(sf::Color(255, 255, 255, hits(pointerRect, sprite) ? 255 : 200));
}

// Font, string, size and fill of a panel text in one step.
inline void setUpText(sf::Text& text, const sf::Font& font, const sf::String& string, unsigned size,
                      const sf::Color& colour) {
    text.setFont(font);
    text.setString(string);
    text.setCharacterSize(size);
    text.setFillColor(colour);
}
