#pragma once
// What a panel sees of the running vault during one frame: the window and its size, the input
// queries, the time, the two pointer rectangles and this frame's pointer presses. Panels receive
// this and references to the state they change, never the App that owns all of it. A panel that
// uses a platform service names it: the App hands it in when it builds the panel, or, for those a
// test or benchmark may swap mid-run (the durable writer, the directory lister), with each call
// that uses it.
#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderWindow.hpp>

#include "platform/Input.h"
#include "platform/TimeSource.h"
#include "ui/Pointer.h"

struct Frame {
    sf::RenderWindow& window;
    const Input& input;
    const TimeSource& clock;
    // Follows the pointer every frame.
    const sf::RectangleShape& pointerRect;
    // Where the left button was last seen down.
    const sf::RectangleShape& clickMarker;
    // Presses of this frame that began in the window.
    const PointerButtons& buttons;
    // The size the panels lay out for, in logical units (the window's, never below the layout's
    // minimum); zero: the window's own pixel size.
    sf::Vector2i layoutSize{};
    // Logical units to the window's pixels.
    float scale = 1.f;

    [[nodiscard]] bool hasFocus() const { return input.hasFocus(window); }
    [[nodiscard]] bool keyPressed(sf::Keyboard::Key key) const { return input.keyPressed(key); }

    // A press of button began in this frame, inside the focused window.
    [[nodiscard]] bool pressed(sf::Mouse::Button button = sf::Mouse::Left) const {
        if (!hasFocus()) return false;
        for (const PointerButtons::Press& press : buttons.thisFrame()) {
            if (press.button == button) return true;
        }
        return false;
    }
    // A press of button began on item in this frame, inside the focused window (the pointer's
    // hit box where the press happened meets the item).
    [[nodiscard]] bool pressedOn(const sf::FloatRect& item, sf::Mouse::Button button = sf::Mouse::Left) const {
        if (!hasFocus()) return false;
        for (const PointerButtons::Press& press : buttons.thisFrame()) {
            if (press.button == button && hits(pointerBox(press.position), item)) return true;
        }
        return false;
    }
    template <class Item>
    [[nodiscard]] bool pressedOn(const Item& item, sf::Mouse::Button button = sf::Mouse::Left) const {
        return pressedOn(item.getGlobalBounds(), button);
    }
    // A press of button that began in the focused window still lasts.
    [[nodiscard]] bool held(sf::Mouse::Button button = sf::Mouse::Left) const {
        return hasFocus() && buttons.isHeld(button);
    }

    [[nodiscard]] const TimeSource& time() const { return clock; }
    [[nodiscard]] sf::Vector2i windowSize() const {
        if (layoutSize.x > 0 && layoutSize.y > 0) return layoutSize;
        return sf::Vector2i(static_cast<int>(window.getSize().x), static_cast<int>(window.getSize().y));
    }
};
