/*
 * Builds an unfilled square whose outline, drawn outward, counts in the bounds hits() compares.
 */
#include "app/Pointer.h"

sf::RectangleShape makePointerShape() {
    sf::RectangleShape shape(sf::Vector2f(5.f, 5.f));
    shape.setTextureRect(sf::IntRect(0, 0, 5, 5));
    shape.setOutlineColor(sf::Color::White);
    shape.setOutlineThickness(1.f);
    shape.setFillColor(sf::Color::Transparent);
    return shape;
}
