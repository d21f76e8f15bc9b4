#pragma once
// Text drawn sharp through a magnifying view. The window's view maps logical units onto pixels
// at the desktop's scale; a text drawn through it as it is would be rasterised at its size and
// magnified. Drawn here, it is rasterised at its size times the scale and drawn at 1/scale, so
// it covers the same place with glyphs made for the pixels it lands on.
#include <SFML/Graphics/RenderStates.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Text.hpp>

// Pixels per unit of target's current view (1 for a one-to-one view).
[[nodiscard]] float viewScale(const sf::RenderTarget& target);

void drawSharp(sf::RenderTarget& target, const sf::Text& text, const sf::RenderStates& states = sf::RenderStates::Default);
// A text among other drawables (a panel's list of pieces) is drawn sharp, anything else as it is.
void drawSharp(sf::RenderTarget& target, const sf::Drawable& item);
