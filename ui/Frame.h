#pragma once
// What a panel sees of the running vault during one frame: the window, the input queries, the
// window's size, the platform services, the two pointer rectangles and this frame's pointer
// presses. Panels receive this and references to the state they change, never the App that owns
// all of it.
#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderWindow.hpp>

#include "ui/Pointer.h"
#include "platform/Services.h"

struct Frame {
    sf::RenderWindow& window;
    const Services& services;
    // Follows the pointer every frame.
    const sf::RectangleShape& pointerRect;
    // Where the left button was last seen down.
    const sf::RectangleShape& clickMarker;
    // Presses of this frame that began in the window.
    const PointerButtons& buttons;

    [[nodiscard]] bool hasFocus() const { return services.input->hasFocus(window); }
    [[nodiscard]] bool keyPressed(sf::Keyboard::Key key) const { return services.input->keyPressed(key); }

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

    [[nodiscard]] const TimeSource& time() const { return *services.time; }
    [[nodiscard]] sf::Vector2i windowSize() const {
        return sf::Vector2i(static_cast<int>(window.getSize().x), static_cast<int>(window.getSize().y));
    }
};
