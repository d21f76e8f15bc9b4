// The window's start size, the scale read from the desktop's settings, and the logical layout
// with its scrolling below the minimum size.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "app/WindowLayout.h"
#include "platform/Screen.h"

TEST(WindowLayout, StartSizeFitsTheWorkAreaAtEveryScale) {
    const struct {
        const char* label;
        sf::IntRect workArea;
        float scale;
        sf::Vector2u size;
    } cases[] = {
        {"full HD: the designed size", {0, 0, 1920, 1040}, 1.f, {1480, 815}},
        {"1366x768 laptop less its panel", {0, 27, 1366, 741}, 1.f, {1350, 693}},
        {"1024x600 netbook", {0, 0, 1024, 600}, 1.f, {1008, 552}},
        {"4K at 200%: the designed size doubled", {0, 0, 3840, 2100}, 2.f, {2960, 1630}},
        {"full HD at 150%: as much as fits", {0, 0, 1920, 1040}, 1.5f, {1896, 968}},
        {"full HD at 200%", {0, 0, 1920, 1080}, 2.f, {1888, 984}},
        {"a work area with no room left", {0, 0, 10, 20}, 1.f, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const sf::Vector2u size = WindowLayout::startSize(c.workArea, c.scale);
        EXPECT_EQ(size, c.size);
        EXPECT_LE(size.x, static_cast<unsigned>(c.workArea.width));
        EXPECT_LE(size.y, static_cast<unsigned>(c.workArea.height));
        // Placed inside the work area, frame included.
        const sf::Vector2i at = WindowLayout::startPosition(c.workArea, c.scale, size);
        EXPECT_GE(at.x, c.workArea.left);
        EXPECT_GE(at.y, c.workArea.top);
        if (size.x > 1) {
            EXPECT_LE(at.x + static_cast<int>(size.x), c.workArea.left + c.workArea.width);
        }
        if (size.y > 1) {
            EXPECT_LE(at.y + static_cast<int>(size.y), c.workArea.top + c.workArea.height);
        }
    }
}

TEST(WindowLayout, ScaleComesFromTheFirstSettingThatIsSet) {
    const struct {
        const char* label;
        std::string gdk, qt, resources;
        float scale;
    } cases[] = {
        {"nothing set", "", "", "", 1.f},
        {"Xft.dpi 192", "", "", "Xcursor.size:\t24\nXft.dpi:\t192\nXft.hinting:\t1\n", 2.f},
        {"Xft.dpi 144", "", "", "Xft.dpi: 144\n", 1.5f},
        {"Xft.dpi 120 rounds to a quarter", "", "", "Xft.dpi:\t120\n", 1.25f},
        {"Xft.dpi below 96 is 1", "", "", "Xft.dpi:\t72\n", 1.f},
        {"a resource only named like it", "", "", "Xft.dpiX:\t192\n", 1.f},
        {"GDK_SCALE before Xft.dpi", "2", "", "Xft.dpi:\t96\n", 2.f},
        {"QT_SCALE_FACTOR before Xft.dpi", "", "1.5", "Xft.dpi:\t192\n", 1.5f},
        {"GDK_SCALE before QT_SCALE_FACTOR", "1", "3", "", 1.f},
        {"unreadable GDK_SCALE is unset", "two", "", "Xft.dpi:\t192\n", 2.f},
        {"huge clamps to 4", "12", "", "", 4.f},
        {"Xft.dpi garbage", "", "", "Xft.dpi:\tlots\n", 1.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(desktopScale(c.gdk, c.qt, c.resources), c.scale);
    }
    EXPECT_EQ(usableScale(1.6f), 1.5f);
    EXPECT_EQ(usableScale(1.13f), 1.25f);
    EXPECT_EQ(usableScale(0.f), 1.f);
    EXPECT_EQ(usableScale(-2.f), 1.f);
    EXPECT_EQ(usableScale(std::numeric_limits<float>::quiet_NaN()), 1.f);
    EXPECT_EQ(usableScale(std::numeric_limits<float>::infinity()), 1.f);
}

TEST(WindowLayout, LogicalSizeIsThePixelsOverTheScale) {
    WindowLayout layout;
    layout.follow({2960, 1630}, 2.f);
    EXPECT_EQ(layout.window(), sf::Vector2f(1480.f, 815.f));
    EXPECT_EQ(layout.layoutSize(), sf::Vector2f(1480.f, 815.f));
    EXPECT_FALSE(layout.scrollsX());
    EXPECT_FALSE(layout.scrollsY());
    EXPECT_FALSE(layout.scrollBy({50.f, 50.f})) << "nothing to scroll";
    // The view shows the whole layout over the whole window.
    const sf::View view = layout.panelView();
    EXPECT_EQ(view.getSize(), sf::Vector2f(1480.f, 815.f));
    EXPECT_EQ(view.getCenter(), sf::Vector2f(740.f, 407.5f));
    EXPECT_EQ(view.getViewport(), sf::FloatRect(0.f, 0.f, 1.f, 1.f));
}

TEST(WindowLayout, BelowTheMinimumTheLayoutScrollsWithinItsBounds) {
    using Axis = WindowLayout::Axis;
    const sf::Vector2f minimum = WindowLayout::minimum;
    const float bar = WindowLayout::barThickness;
    WindowLayout layout;
    // Narrower than the minimum only: a bar along the bottom takes height.
    layout.follow({800, 700}, 1.f);
    EXPECT_TRUE(layout.scrollsX());
    EXPECT_FALSE(layout.scrollsY());
    EXPECT_EQ(layout.layoutSize(), sf::Vector2f(minimum.x, 700.f - bar));
    EXPECT_EQ(layout.track(Axis::x), sf::FloatRect(0.f, 700.f - bar, 800.f, bar));
    EXPECT_EQ(layout.track(Axis::y), sf::FloatRect());

    // Smaller both ways, at scale 2: logical units, both bars.
    layout.follow({1200, 800}, 2.f);
    EXPECT_TRUE(layout.scrollsX());
    EXPECT_TRUE(layout.scrollsY());
    EXPECT_EQ(layout.layoutSize(), minimum);
    const sf::FloatRect shown = layout.shownArea();
    EXPECT_EQ(shown, sf::FloatRect(0.f, 0.f, 600.f - bar, 400.f - bar));

    // Scrolling stops at the far edge, and the thumb then ends at the track's end.
    EXPECT_TRUE(layout.scrollBy({10000.f, 10000.f}));
    EXPECT_EQ(layout.offset(), minimum - sf::Vector2f(shown.width, shown.height));
    EXPECT_FALSE(layout.scrollBy({1.f, 1.f}));
    for (const Axis axis : {Axis::x, Axis::y}) {
        const sf::FloatRect track = layout.track(axis), thumb = layout.thumb(axis);
        const float thumbEnd = axis == Axis::x ? thumb.left + thumb.width : thumb.top + thumb.height;
        const float trackEnd = axis == Axis::x ? track.left + track.width : track.top + track.height;
        EXPECT_FLOAT_EQ(thumbEnd, trackEnd);
    }
    // The view shows the scrolled part on the window less its bars.
    const sf::View view = layout.panelView();
    EXPECT_EQ(view.getCenter(), layout.offset() + sf::Vector2f(shown.width, shown.height) / 2.f);
    EXPECT_FLOAT_EQ(view.getViewport().width, shown.width / 600.f);

    // Growing again keeps the offset inside the new bounds; at the minimum nothing scrolls.
    layout.follow({2400, 1400}, 2.f);
    EXPECT_EQ(layout.offset(), sf::Vector2f(0.f, 0.f));
    EXPECT_FALSE(layout.scrollsX());
    EXPECT_FALSE(layout.scrollsY());
    EXPECT_EQ(layout.layoutSize(), sf::Vector2f(1200.f, 700.f));
    // Back to the start: a thumb move maps onto the layout.
    layout.follow({900, 500}, 1.f);
    EXPECT_TRUE(layout.scrollBy({0.f, 10.f}));
    const float per = layout.layoutPerThumbUnit(Axis::y);
    EXPECT_NEAR(layout.thumb(Axis::y).top * per, layout.offset().y, 0.01f);
}
