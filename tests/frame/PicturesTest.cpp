#include <gtest/gtest.h>

#include <algorithm>

#include <SFML/Graphics/RenderTexture.hpp>

#include "support/TestSupport.h"
#include "ui/Pictures.h"

namespace {

// The pixels a drawing left anything on, in a target cleared to transparent.
sf::IntRect inkBounds(const sf::Image& image) {
    int left = static_cast<int>(image.getSize().x), top = static_cast<int>(image.getSize().y), right = -1, bottom = -1;
    for (unsigned y = 0; y < image.getSize().y; ++y) {
        for (unsigned x = 0; x < image.getSize().x; ++x) {
            if (image.getPixel(x, y).a < 64) continue;  // the faint rim of a downsampled edge aside
            left = std::min(left, static_cast<int>(x));
            top = std::min(top, static_cast<int>(y));
            right = std::max(right, static_cast<int>(x));
            bottom = std::max(bottom, static_cast<int>(y));
        }
    }
    return right < 0 ? sf::IntRect() : sf::IntRect(left, top, right - left + 1, bottom - top + 1);
}

sf::Image drawnAlone(sf::RenderTexture& target, const sf::Sprite& sprite) {
    target.clear(sf::Color::Transparent);
    target.draw(sprite);
    target.display();
    return target.getTexture().copyToImage();
}

}  // namespace

// The pictures are drawn at sprite scale 1, one texel to a pixel, in the places and at the sizes
// the layout had when they were larger files scaled down.
TEST(Pictures, PanelsDrawEachPictureOneTexelToAPixelWhereItWas) {
    FrameHarness h;
    h.frames(1);  // the set-up screen lays itself out for the window
    const AppHarness& app = *h.app;
    const SetupScreen& setup = app.setupScreen;
    const struct {
        const char* what;
        const sf::Sprite& sprite;
        sf::FloatRect at;
    } cases[] = {
        {"set-up card", setup.sprites[SetupScreen::menuSprite], {220.f, 227.f, 1020.f, 320.f}},
        {"password field", setup.sprites[SetupScreen::passwordBox], {760.f, 307.f, 410.f, 42.f}},
        {"confirmation field", setup.sprites[SetupScreen::confirmationBox], {760.f, 407.f, 410.f, 42.f}},
        {"password eye", setup.sprites[SetupScreen::passwordEye], {1180.f, 322.f, 23.f, 29.f}},
        {"New File icon", app.fileMenu.icons[FileMenu::newFileIcon], {25.f, 6.f, 20.f, 20.f}},
        {"export icon", app.fileMenu.icons[FileMenu::exportIcon], {130.f, 6.f, 20.f, 20.f}},
        {"lock icon", app.fileMenu.icons[FileMenu::lockIcon], {235.f, 6.f, 20.f, 20.f}},
        {"path field", app.searchBar.barSprite, {20.f, 52.f, 255.f, 30.f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.sprite.getGlobalBounds(), c.at);
        EXPECT_EQ(c.sprite.getScale(), sf::Vector2f(1.f, 1.f));
        EXPECT_EQ(c.sprite.getTextureRect().width, static_cast<int>(c.at.width));
    }
    // And they show: the card's edge is where its sprite begins.
    const sf::Image shown = h.captureFrame();
    const sf::Color clear(49, 64, 70);
    const auto isClear = [&](unsigned x, unsigned y) {
        const sf::Color p = shown.getPixel(x, y);
        return p.r == clear.r && p.g == clear.g && p.b == clear.b;
    };
    EXPECT_TRUE(isClear(219, 400));
    EXPECT_FALSE(isClear(220, 400));
    EXPECT_FALSE(isClear(1239, 400));
    EXPECT_TRUE(isClear(1240, 400));
}

// The set for screens scaled past 100% holds every picture at twice the texels and, drawn at
// its sprite scale, covers the same room as the first set: the layout stays, the screen is sharp.
TEST(Pictures, TheSecondSetCoversTheSameRoomAtTwiceTheTexels) {
    FrameHarness h;
    const Pictures& one = h.app->style.pictures;
    const Pictures two(2.f);
    ASSERT_EQ(one.setFactor(), 1);
    ASSERT_EQ(two.setFactor(), 2);
    sf::RenderTexture target;
    ASSERT_TRUE(target.create(1100, 400));
    for (const PictureFile& file : pictureFiles) {
        for (int frame = 0; frame < file.frames; ++frame) {
            SCOPED_TRACE(std::string(file.name) + " frame " + std::to_string(frame));
            EXPECT_EQ(two.texture(file.picture).getSize(), one.texture(file.picture).getSize() * 2u);
            sf::Sprite small, large;
            one.put(small, file.picture, frame);
            two.put(large, file.picture, frame);
            small.setPosition(10.f, 10.f);
            large.setPosition(10.f, 10.f);
            EXPECT_EQ(large.getGlobalBounds(), small.getGlobalBounds());
            EXPECT_EQ(small.getGlobalBounds(), sf::FloatRect(10.f, 10.f, static_cast<float>(file.frameSize.x),
                                                             static_cast<float>(file.frameSize.y)));
            const sf::IntRect a = inkBounds(drawnAlone(target, small));
            const sf::IntRect b = inkBounds(drawnAlone(target, large));
            ASSERT_GT(a.width, 0);
            EXPECT_LE(std::abs(a.left - b.left), 1);
            EXPECT_LE(std::abs(a.top - b.top), 1);
            EXPECT_LE(std::abs(a.width - b.width), 2);
            EXPECT_LE(std::abs(a.height - b.height), 2);
            // Nothing of a neighbouring frame shows.
            EXPECT_TRUE(sf::IntRect(10, 10, file.frameSize.x, file.frameSize.y).intersects(a));
            EXPECT_GE(a.left, 10);
            EXPECT_LE(a.left + a.width, 10 + file.frameSize.x);
        }
    }
    // A sprite's frame follows by index in either set.
    for (const Pictures* set : {&one, &two}) {
        sf::Sprite box;
        set->put(box, Picture::checkBox, SheetFrame::empty);
        showFrame(box, SheetFrame::ticked);
        EXPECT_EQ(box.getTextureRect(), set->frame(Picture::checkBox, SheetFrame::ticked));
        showFrame(box, SheetFrame::empty);
        EXPECT_EQ(box.getTextureRect(), set->frame(Picture::checkBox, SheetFrame::empty));
    }
}
