#include "ui/SharpText.h"

#include <cmath>

float viewScale(const sf::RenderTarget& target) {
    const sf::View& view = target.getView();
    if (view.getSize().x <= 0.f) return 1.f;
    return static_cast<float>(target.getSize().x) * view.getViewport().width / view.getSize().x;
}

void drawSharp(sf::RenderTarget& target, const sf::Text& text, const sf::RenderStates& states) {
    const float scale = viewScale(target);
    if (std::abs(scale - 1.f) < 0.01f) {
        target.draw(text, states);
        return;
    }
    // The copy is laid out in pixels: its size, outline and origin grow by the scale, its own
    // scale shrinks by it, and its position stays.
    sf::Text sharp(text);
    sharp.setCharacterSize(static_cast<unsigned>(std::lround(static_cast<float>(text.getCharacterSize()) * scale)));
    sharp.setOutlineThickness(text.getOutlineThickness() * scale);
    sharp.setOrigin(text.getOrigin() * scale);
    sharp.setScale(text.getScale() / scale);
    target.draw(sharp, states);
}

void drawSharp(sf::RenderTarget& target, const sf::Drawable& item) {
    if (const auto* text = dynamic_cast<const sf::Text*>(&item)) {
        drawSharp(target, *text);
        return;
    }
    target.draw(item);
}
