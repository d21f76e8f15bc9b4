#pragma once
// What a panel sees of the running vault during one frame: the window, the input queries, the
// window's size, the platform services and the two pointer rectangles. Panels receive this and
// references to the state they change, never the App that owns all of it.
#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderWindow.hpp>

#include "platform/Services.h"

struct Frame {
    sf::RenderWindow& window;
    const Services& services;
    // Follows the pointer every frame.
    const sf::RectangleShape& pointerRect;
    // Where the left button was last seen down.
    const sf::RectangleShape& clickMarker;

    [[nodiscard]] bool hasFocus() const { return services.input->hasFocus(window); }
    [[nodiscard]] bool keyPressed(sf::Keyboard::Key key) const { return services.input->keyPressed(key); }
    [[nodiscard]] bool buttonPressed(sf::Mouse::Button button) const {
        return services.input->buttonPressed(button);
    }
    [[nodiscard]] bool leftButtonDown() const { return buttonPressed(sf::Mouse::Left); }
    [[nodiscard]] const TimeSource& time() const { return *services.time; }
    [[nodiscard]] sf::Vector2i windowSize() const {
        return sf::Vector2i(static_cast<int>(window.getSize().x), static_cast<int>(window.getSize().y));
    }
};
