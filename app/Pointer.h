#pragma once
#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/RectangleShape.hpp>

// The pointer rectangles: 5x5, white 1-pixel outline, so the hit box is 7x7
// (one pixel above/left of the position, six below/right).
[[nodiscard]] sf::RectangleShape makePointerShape();

// Two boxes hit when they overlap with a positive area; touching edges do not hit.
[[nodiscard]] inline bool hits(const sf::FloatRect& a, const sf::FloatRect& b) { return a.intersects(b); }

template <class A, class B>
[[nodiscard]] bool hits(const A& a, const B& b) {
    return hits(a.getGlobalBounds(), b.getGlobalBounds());
}

// Position far off-screen for widgets that must not show or be hit.
inline constexpr float parkedCoordinate = 99999.f;
