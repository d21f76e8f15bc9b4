#pragma once
// Keyboard, mouse and focus as the vault sees them. Panels ask the Input seam; the program
// answers from the window's own events (TrackedInput), so no frame asks the display server for a
// level (a round trip to the X server, or GetAsyncKeyState and friends on Windows).
#include <array>

#include <SFML/System/Vector2.hpp>
#include <SFML/Window/Keyboard.hpp>
#include <SFML/Window/Mouse.hpp>

namespace sf {
class Event;
class Window;
}  // namespace sf

class Input {
public:
    virtual ~Input() = default;
    [[nodiscard]] virtual bool keyPressed(sf::Keyboard::Key key) const = 0;
    [[nodiscard]] virtual bool buttonPressed(sf::Mouse::Button button) const = 0;
    // Pointer position in pixels relative to the window's top-left corner.
    [[nodiscard]] virtual sf::Vector2i mousePosition(const sf::Window& window) const = 0;
    [[nodiscard]] virtual bool hasFocus(const sf::Window& window) const = 0;
};

// Where the pointer is said to be while it is outside the window (after MouseLeft, before it was
// ever seen): far from anything drawn, so nothing is hovered.
inline const sf::Vector2i pointerOutside{-100000, -100000};

// Keys down, buttons down, the pointer and focus, from the window's events alone. The App feeds it
// every event of its event pass and tells it when a frame's update is done; it asks nothing of the
// display server. The pointer is where the last move, press, release or wheel notch was (a window
// shown under a resting pointer learns it from the first of them).
//
// A frame sees a press even when its release came in the same event pass (a quick tap, or two
// events the loop read at once): keyPressed and buttonPressed answer "down now, or pressed since
// the last frame", the exact levels are keyDown and buttonDown. Losing or gaining focus lets go of
// every key and button (their releases go to another window); so does a key or button the window
// never saw pressed: a release without a press changes nothing. Codes outside SFML's tables
// (Unknown among them) are ignored.
class TrackedInput final : public Input {
public:
    // The focus the window has when it is created, asked once before any frame.
    void start(bool focused);
    void handle(const sf::Event& event);
    // The frame's update is done: presses already let go of are over.
    void frameDone();

    bool keyPressed(sf::Keyboard::Key key) const override;
    bool buttonPressed(sf::Mouse::Button button) const override;
    // pointerOutside while the pointer is outside the window.
    sf::Vector2i mousePosition(const sf::Window& window) const override;
    bool hasFocus(const sf::Window& window) const override;

    [[nodiscard]] bool keyDown(sf::Keyboard::Key key) const;
    [[nodiscard]] bool buttonDown(sf::Mouse::Button button) const;
    [[nodiscard]] sf::Vector2i pointer() const { return position; }
    [[nodiscard]] bool pointerInside() const { return inside; }
    [[nodiscard]] bool focused() const { return focus; }

private:
    void releaseAll();

    std::array<bool, sf::Keyboard::KeyCount> keysDown{};
    std::array<bool, sf::Keyboard::KeyCount> keysPressedInFrame{};
    std::array<bool, sf::Mouse::ButtonCount> buttonsDown{};
    std::array<bool, sf::Mouse::ButtonCount> buttonsPressedInFrame{};
    sf::Vector2i position = pointerOutside;
    bool inside = false;
    bool focus = false;
};
