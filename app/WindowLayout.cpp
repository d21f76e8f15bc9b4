/*
 * Turns the window's pixel size and scale into the panels' layout size, the part on show and the
 * scroll range. follow() has to run on each change of size or scale, since views, tracks and
 * thumbs are computed on demand from the sizes it stores; until then they describe the designed
 * size. scrollBy() moves only the offset, within the limits those sizes set.
 */
#include "app/WindowLayout.h"

#include <algorithm>
#include <cmath>

sf::Vector2u WindowLayout::startSize(const sf::IntRect& workArea, float scale) {
    const auto axis = [scale](float wanted, float frame, int area) {
        // At scale 2 on a 1920x1040 work area, the width wants 2960 but has 1920 - 32, so 1888;
        // the height gets 1040 - 96, so 944.
        const float room = static_cast<float>(area) - frame * scale;
        return static_cast<unsigned>(std::max(1.f, std::floor(std::min(wanted * scale, room))));
    };
    return {axis(designed.x, decoration.x, workArea.width), axis(designed.y, decoration.y, workArea.height)};
}

sf::Vector2i WindowLayout::startPosition(const sf::IntRect& workArea, float scale, sf::Vector2u size) {
    // The frame's border on the left and the title bar above are part of the window's place.
    const float left = static_cast<float>(workArea.left) + decoration.x * scale / 2.f;
    // Of the frame's 48 units of height, 8 count as the bottom border, leaving 40 above the
    // window.
    const float top = static_cast<float>(workArea.top) + (decoration.y - decoration.x / 2.f) * scale;
    const float spareX = static_cast<float>(workArea.width) - decoration.x * scale - static_cast<float>(size.x);
    const float spareY = static_cast<float>(workArea.height) - decoration.y * scale - static_cast<float>(size.y);
    return {static_cast<int>(left + std::max(0.f, spareX) / 2.f), static_cast<int>(top + std::max(0.f, spareY) / 2.f)};
}

void WindowLayout::follow(sf::Vector2u pixels, float scale) {
    factor = scale > 0.f ? scale : 1.f;
    windowLogical = {static_cast<float>(pixels.x) / factor, static_cast<float>(pixels.y) / factor};
    // A bar along one edge takes room from the other axis, which may then need its bar too.
    bool barX = windowLogical.x < minimum.x;
    bool barY = windowLogical.y < minimum.y;
    // At 950x610 the height needs the right-hand bar, which cuts the width to 936, below 940, so
    // the bottom bar comes on too.
    for (int pass = 0; pass < 2; ++pass) {
        barX = barX || windowLogical.x - (barY ? barThickness : 0.f) < minimum.x;
        barY = barY || windowLogical.y - (barX ? barThickness : 0.f) < minimum.y;
    }
    shown = {std::max(1.f, windowLogical.x - (barY ? barThickness : 0.f)),
             std::max(1.f, windowLogical.y - (barX ? barThickness : 0.f))};
    layout = {std::max(shown.x, minimum.x), std::max(shown.y, minimum.y)};
    // Whole units: the panels lay out from whole-pixel sizes.
    layout = {std::floor(layout.x), std::floor(layout.y)};
    // A window that grew can leave the old offset out of range. Flooring may put layout just below
    // shown, so the upper bound is held at zero for clamp.
    scrolled = {std::clamp(scrolled.x, 0.f, std::max(0.f, layout.x - shown.x)),
                std::clamp(scrolled.y, 0.f, std::max(0.f, layout.y - shown.y))};
}

bool WindowLayout::scrollBy(sf::Vector2f delta) {
    const sf::Vector2f before = scrolled;
    scrolled = {std::clamp(scrolled.x + delta.x, 0.f, std::max(0.f, layout.x - shown.x)),
                std::clamp(scrolled.y + delta.y, 0.f, std::max(0.f, layout.y - shown.y))};
    return scrolled != before;
}

sf::View WindowLayout::panelView() const {
    sf::View view(shownArea());
    view.setViewport({0.f, 0.f, shown.x / windowLogical.x, shown.y / windowLogical.y});
    return view;
}

sf::View WindowLayout::windowView() const { return sf::View(sf::FloatRect({0.f, 0.f}, windowLogical)); }

sf::FloatRect WindowLayout::track(Axis axis) const {
    if (axis == Axis::x) return scrollsX() ? sf::FloatRect(0.f, shown.y, shown.x, barThickness) : sf::FloatRect();
    return scrollsY() ? sf::FloatRect(shown.x, 0.f, barThickness, shown.y) : sf::FloatRect();
}

sf::FloatRect WindowLayout::thumb(Axis axis) const {
    sf::FloatRect bar = track(axis);
    if (bar.width <= 0.f) return bar;
    if (axis == Axis::x) {
        // With 470 of 940 units on show, the thumb is 235 long and moves 1 unit per 2 of layout,
        // so offset 470 ends it at the track's end.
        bar.width = std::max(barThickness, shown.x * shown.x / layout.x);
        bar.left = scrolled.x / layoutPerThumbUnit(axis);
    } else {
        bar.height = std::max(barThickness, shown.y * shown.y / layout.y);
        bar.top = scrolled.y / layoutPerThumbUnit(axis);
    }
    return bar;
}

float WindowLayout::layoutPerThumbUnit(Axis axis) const {
    const bool x = axis == Axis::x;
    const float length = x ? shown.x : shown.y;
    const float whole = x ? layout.x : layout.y;
    // Must match the length thumb() draws, or the thumb would miss the track's end.
    const float thumbLength = std::max(barThickness, length * length / whole);
    const float travel = length - thumbLength;
    // Without travel the ratio is 1, which keeps thumb()'s division valid.
    return travel > 0.f ? (whole - length) / travel : 1.f;
}
