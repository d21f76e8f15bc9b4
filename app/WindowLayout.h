#pragma once
// The window's size in the units the panels lay out in, and the decisions that follow from it:
// the size the window starts at, the view that maps logical units onto the window's pixels, and
// the scrolling of the whole layout when the window is smaller than the smallest size at which
// the panels do not overlap. A pure decision object: it sees sizes and the scale, never a window.
//
// Logical units are pixels at scale 1. The panels keep their coordinates at every scale; the
// view magnifies them by the scale, and text is rasterised at its size times the scale (see
// ui/SharpText.h) so a 200% screen is sharp, not magnified.
#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/View.hpp>
#include <SFML/System/Vector2.hpp>

class WindowLayout {
public:
    // The size the layout was designed at, in logical units.
    static inline const sf::Vector2f designed{1480.f, 815.f};
    // Below this the panels would overlap: the layout stays this size and the window scrolls.
    static inline const sf::Vector2f minimum{940.f, 620.f};
    // The scroll bars' thickness, in logical units.
    static constexpr float barThickness = 14.f;
    // What the window manager's frame around the window takes of the work area, in logical
    // units: the borders and the title bar.
    static inline const sf::Vector2f decoration{16.f, 48.f};

    // The window's start size in pixels: the designed size times the scale where that fits the
    // work area with its frame, else the work area less the frame. Never larger than the work
    // area, never smaller than one pixel.
    [[nodiscard]] static sf::Vector2u startSize(const sf::IntRect& workArea, float scale);
    // Where a window of size starts: centred on the work area.
    [[nodiscard]] static sf::Vector2i startPosition(const sf::IntRect& workArea, float scale, sf::Vector2u size);

    // The window's size in pixels, or its scale, changed.
    void follow(sf::Vector2u pixels, float scale);
    // Moves the layout under the window by delta logical units, within its bounds; false when it
    // stays where it was.
    bool scrollBy(sf::Vector2f delta);

    [[nodiscard]] float scale() const { return factor; }
    // The window in logical units.
    [[nodiscard]] sf::Vector2f window() const { return windowLogical; }
    // The size the panels lay out for: the window's logical size less the scroll bars it shows,
    // but never below the minimum.
    [[nodiscard]] sf::Vector2f layoutSize() const { return layout; }
    [[nodiscard]] sf::Vector2f offset() const { return scrolled; }
    // The layout scrolls along x (a bar along the bottom), along y (a bar along the right).
    [[nodiscard]] bool scrollsX() const { return layout.x > shown.x; }
    [[nodiscard]] bool scrollsY() const { return layout.y > shown.y; }
    // The part of the layout the window shows, in logical units.
    [[nodiscard]] sf::FloatRect shownArea() const { return {scrolled, shown}; }
    // The view panels draw through: the shown area onto the window less its scroll bars.
    [[nodiscard]] sf::View panelView() const;
    // The view the scroll bars draw through: the whole window, in logical units.
    [[nodiscard]] sf::View windowView() const;

    enum class Axis { x, y };
    // A bar's track and its thumb, in windowView()'s units; empty when the axis does not scroll.
    [[nodiscard]] sf::FloatRect track(Axis axis) const;
    [[nodiscard]] sf::FloatRect thumb(Axis axis) const;
    // Logical units of layout per unit the thumb moves along axis.
    [[nodiscard]] float layoutPerThumbUnit(Axis axis) const;

private:
    float factor = 1.f;
    sf::Vector2f windowLogical = designed;
    sf::Vector2f shown = designed;
    sf::Vector2f layout = designed;
    sf::Vector2f scrolled;
};
