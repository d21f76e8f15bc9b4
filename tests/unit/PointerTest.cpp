#include <gtest/gtest.h>

#include "ui/Pointer.h"

namespace {

TEST(Pointer, ShapeHitBoxIsSevenBySeven) {
    sf::RectangleShape pointer = makePointerShape();
    pointer.setPosition(10.f, 20.f);
    const sf::FloatRect box = pointer.getGlobalBounds();
    EXPECT_FLOAT_EQ(box.left, 9.f);
    EXPECT_FLOAT_EQ(box.top, 19.f);
    EXPECT_FLOAT_EQ(box.width, 7.f);
    EXPECT_FLOAT_EQ(box.height, 7.f);
    EXPECT_EQ(pointer.getFillColor(), sf::Color::Transparent);
    EXPECT_EQ(pointer.getTextureRect(), sf::IntRect(0, 0, 5, 5));
}

// The pointer at (10, 20) covers x 9..16 and y 19..26.
TEST(Pointer, HitRuleEdges) {
    sf::RectangleShape pointer = makePointerShape();
    pointer.setPosition(10.f, 20.f);
    struct Row {
        sf::FloatRect item;
        bool hit;
    };
    const Row rows[] = {
        {{16.f, 19.f, 10.f, 7.f}, false},    // touches the right edge
        {{15.9f, 19.f, 10.f, 7.f}, true},    // overlaps by a tenth
        {{0.f, 19.f, 9.f, 7.f}, false},      // touches the left edge
        {{0.f, 19.f, 9.1f, 7.f}, true},
        {{9.f, 26.f, 7.f, 5.f}, false},      // touches the bottom edge
        {{9.f, 10.f, 7.f, 9.f}, false},      // touches the top edge
        {{9.f, 10.f, 7.f, 9.5f}, true},
        {{12.f, 22.f, 0.f, 0.f}, false},     // an empty item inside
        {{20.f, 30.f, -8.f, -8.f}, true},    // negative size is normalised to (12, 22, 8, 8)
        {{20.f, 30.f, -4.f, -4.f}, false},   // normalised to (16, 26, 4, 4): touches a corner
        {{-1000.f, -1000.f, 5000.f, 5000.f}, true},
        {{Parked::near, Parked::near, 100.f, 100.f}, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(hits(pointer.getGlobalBounds(), row.item), row.hit)
            << row.item.left << "," << row.item.top << " " << row.item.width << "x" << row.item.height;
    }
}

}  // namespace
