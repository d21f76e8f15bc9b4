#pragma once
// Drawing only what can show. A widget parked off-screen (Parked in ui/Pointer.h) still costs a
// draw call and its state changes in every frame; the panels draw through drawShown, which
// leaves out whatever lies wholly outside the target's view. An opaque shape is drawn without
// blending, so the renderer writes its pixels instead of reading and mixing the ones under it,
// and an opaque upright rectangle is cleared to its colour within the scissor instead, the
// software renderer's fastest path.
#include <type_traits>

#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Shape.hpp>
#include <SFML/Graphics/Text.hpp>

#include "ui/SharpText.h"

// The part of the world the target's view shows (the vault's views are never rotated).
[[nodiscard]] inline sf::FloatRect shownArea(const sf::RenderTarget& target) {
    const sf::View& view = target.getView();
    return {view.getCenter() - view.getSize() / 2.f, view.getSize()};
}

// A shape without a texture whose fill (and outline, if it has one) is fully opaque looks the
// same drawn without blending.
[[nodiscard]] inline bool opaque(const sf::Shape& shape) {
    return shape.getTexture() == nullptr && shape.getFillColor().a == 255 &&
           (shape.getOutlineThickness() == 0.f || shape.getOutlineColor().a == 255);
}

// Clears the pixels whose centres box holds (as a fill of it would cover them) to colour.
void clearBox(sf::RenderTarget& target, const sf::FloatRect& box, const sf::Color& colour);

// Draws item if any of it lies in the target's view, an opaque shape without blending (an
// upright rectangle cleared to its colour), a text sharp at the view's scale; true when it was drawn.
template <class Item>
bool drawShown(sf::RenderTarget& target, const Item& item) {
    if (!item.getGlobalBounds().intersects(shownArea(target))) return false;
    if constexpr (std::is_same_v<sf::RectangleShape, Item>) {
        if (opaque(item) && item.getOutlineThickness() == 0.f && item.getRotation() == 0.f) {
            clearBox(target, item.getGlobalBounds(), item.getFillColor());
            return true;
        }
    }
    if constexpr (std::is_base_of_v<sf::Shape, Item>) {
        if (opaque(item)) {
            target.draw(item, sf::RenderStates(sf::BlendNone));
            return true;
        }
    }
    if constexpr (std::is_base_of_v<sf::Text, Item>) {
        drawSharp(target, item);
        return true;
    }
    target.draw(item);
    return true;
}

// Each of items, in order, as drawShown.
template <class... Items>
void drawEachShown(sf::RenderTarget& target, const Items&... items) {
    (static_cast<void>(drawShown(target, items)), ...);
}
