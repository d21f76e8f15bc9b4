/*
 * Lists a frame's presses and tracks which buttons are down; a release clears only the latter, so
 * a click begun and ended within one frame stays listed.
 */
#include "ui/Pointer.h"

sf::RectangleShape makePointerShape() {
    sf::RectangleShape shape(sf::Vector2f(5.f, 5.f));
    shape.setTextureRect(sf::IntRect(0, 0, 5, 5));
    shape.setOutlineColor(sf::Color::White);
    shape.setOutlineThickness(1.f);
    shape.setFillColor(sf::Color::Transparent);
    return shape;
}

void PointerButtons::press(sf::Mouse::Button button, sf::Vector2f position) {
    // The button indexes held, so out-of-range values are dropped first.
    if (button < 0 || button >= sf::Mouse::ButtonCount) return;
    presses.push_back({button, position});
    held[button] = true;
}

void PointerButtons::release(sf::Mouse::Button button) {
    if (button < 0 || button >= sf::Mouse::ButtonCount) return;
    held[button] = false;
}

bool PointerButtons::isHeld(sf::Mouse::Button button) const {
    return button >= 0 && button < sf::Mouse::ButtonCount && held[button];
}
