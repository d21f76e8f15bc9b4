/*
 * Checks the two decisions behind drawing a shape: whether it meets the target's view, and whether
 * it is opaque enough to be written without blending. The first test reads drawShown's return
 * value alone, over a table of positions and views. The second asks opaque() about fills, outlines
 * and a texture, then draws into an off-screen target and reads pixels back, so a wrong shortcut
 * shows up as a wrong colour.
 */
#include <gtest/gtest.h>

#include <SFML/Graphics.hpp>

#include "ui/Pointer.h"
#include "ui/Shown.h"

namespace {

sf::RectangleShape box(sf::Vector2f at, sf::Vector2f size, sf::Color fill = sf::Color::Green) {
    sf::RectangleShape shape(size);
    shape.setPosition(at);
    shape.setFillColor(fill);
    return shape;
}

// What the target's view shows is drawn, and only that, wherever the view lies.
TEST(ShownTest, DrawsWhatMeetsTheViewAndLeavesOutTheRest) {
    sf::RenderTexture target;
    ASSERT_TRUE(target.create(200, 100));
    struct Case {
        const char* what;
        sf::Vector2f viewCentre;
        sf::RectangleShape shape;
        bool drawn;
    };
    // The views below are 200 by 100, so home spans x 0 to 200 and y 0 to 100, and moved spans x
    // 1000 to 1200 and y 1000 to 1100.
    const sf::Vector2f home(100.f, 50.f), moved(1100.f, 1050.f);
    // The right edge is the boundary case: a box from x 195 to 225 overlaps home by 5 units and
    // counts, while one starting at 200 shares just the edge line and does not.
    const Case cases[] = {
        {"inside", home, box({10.f, 10.f}, {20.f, 20.f}), true},
        {"partly over the top left corner", home, box({-5.f, -5.f}, {10.f, 10.f}), true},
        {"partly over the right edge", home, box({195.f, 40.f}, {30.f, 10.f}), true},
        {"touching the right edge from outside", home, box({200.f, 40.f}, {30.f, 10.f}), false},
        {"parked", home, box({Parked::near, Parked::near}, {300.f, 60.f}), false},
        {"parked far", home, box({Parked::far, Parked::far}, {300.f, 60.f}), false},
        {"of no size", home, box({10.f, 10.f}, {0.f, 0.f}), false},
        {"inside a moved view", moved, box({1010.f, 1010.f}, {20.f, 20.f}), true},
        {"where the moved view no longer shows", moved, box({10.f, 10.f}, {20.f, 20.f}), false},
    };
    for (const Case& c : cases) {
        sf::View view(c.viewCentre, sf::Vector2f(200.f, 100.f));
        target.setView(view);
        EXPECT_EQ(drawShown(target, c.shape), c.drawn) << c.what;
    }
}

// Drawn without blending (or cleared) only where that looks the same: an opaque fill covers what
// lies under it either way; a translucent one is still mixed with it.
TEST(ShownTest, OpaqueShapesCoverAndTranslucentOnesStillBlend) {
    // Declared outside the loop because a shape keeps a pointer to its texture, not a copy. The
    // pixels are never filled in: the textured case needs only a texture to be set.
    sf::Texture texture;
    ASSERT_TRUE(texture.create(4, 4));
    struct Case {
        const char* what;
        sf::Color fill, outline;
        float outlineThickness;
        bool textured;
        bool opaque;
    };
    // A transparent outline of thickness 0 leaves the first shape opaque, so an outline's colour
    // matters only once it has a width.
    const Case cases[] = {
        {"opaque fill", sf::Color(72, 96, 105), sf::Color::Transparent, 0.f, false, true},
        {"translucent fill", sf::Color(72, 96, 105, 100), sf::Color::Transparent, 0.f, false, false},
        {"opaque fill, translucent outline", sf::Color(72, 96, 105), sf::Color(255, 255, 255, 100), 1.f, false, false},
        {"opaque fill and outline", sf::Color(72, 96, 105), sf::Color::White, 1.f, false, true},
        {"textured", sf::Color(72, 96, 105), sf::Color::Transparent, 0.f, true, false},
    };
    for (const Case& c : cases) {
        sf::RectangleShape shape = box({10.f, 10.f}, {20.f, 20.f}, c.fill);
        shape.setOutlineColor(c.outline);
        shape.setOutlineThickness(c.outlineThickness);
        if (c.textured) shape.setTexture(&texture);
        EXPECT_EQ(opaque(shape), c.opaque) << c.what;
    }

    sf::RenderTexture target;
    ASSERT_TRUE(target.create(40, 40));
    const sf::Color under(200, 0, 0);
    for (const sf::Color fill : {sf::Color(72, 96, 105), sf::Color(72, 96, 105, 100)}) {
        target.clear(under);
        // An upright opaque rectangle is cleared to its colour: exactly its pixels, nothing around.
        ASSERT_TRUE(drawShown(target, box({10.f, 4.f}, {20.f, 12.f}, fill)));
        // A render texture must be finished with display() before its pixels are read.
        target.display();
        const sf::Image image = target.getTexture().copyToImage();
        const sf::Color shown = image.getPixel(20, 10);
        if (fill.a == 255) {
            EXPECT_EQ(shown, fill);
            // The first and last pixels covered: 10 + 20 - 1 = 29 and 4 + 12 - 1 = 15.
            for (const sf::Vector2u edge : {sf::Vector2u(10, 4), sf::Vector2u(29, 15)}) {
                EXPECT_EQ(image.getPixel(edge.x, edge.y), fill) << edge.x << "," << edge.y;
            }
        } else {
            // With alpha 100 the red comes to about 72 * 100/255 + 200 * 155/255 = 150, between
            // the two colours.
            EXPECT_GT(shown.r, fill.r) << "a translucent fill is mixed with what lies under it";
            EXPECT_LT(shown.r, under.r);
        }
        // Four points lie one pixel beyond a side. The fifth, (20, 30), lies in rows 24 to 35,
        // which the rectangle would fill if y were counted from the bottom of the 40 rows.
        for (const sf::Vector2u outside : {sf::Vector2u(9, 10), sf::Vector2u(30, 10), sf::Vector2u(20, 3),
                                           sf::Vector2u(20, 16), sf::Vector2u(20, 30)}) {
            EXPECT_EQ(image.getPixel(outside.x, outside.y), under) << outside.x << "," << outside.y;
        }
    }
}

}  // namespace
