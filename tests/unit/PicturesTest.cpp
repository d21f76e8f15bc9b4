#include <gtest/gtest.h>

#include <set>
#include <string>

#include <SFML/Graphics/Image.hpp>

#include "ui/Pictures.h"

namespace {

// A sheet of frames of one size side by side, Pictures::frameGap (times the set's factor) apart.
sf::Vector2u sheetSize(const PictureFile& file, unsigned factor) {
    const unsigned w = static_cast<unsigned>(file.frameSize.x) * factor;
    const unsigned h = static_cast<unsigned>(file.frameSize.y) * factor;
    const unsigned frames = static_cast<unsigned>(file.frames);
    return {frames * w + (frames - 1) * Pictures::frameGap * factor, h};
}

bool clearColumns(const sf::Image& image, unsigned from, unsigned to) {
    for (unsigned x = from; x < to; ++x) {
        for (unsigned y = 0; y < image.getSize().y; ++y) {
            if (image.getPixel(x, y).a != 0) return false;
        }
    }
    return true;
}

bool anyInk(const sf::Image& image, unsigned from, unsigned to) { return !clearColumns(image, from, to); }

}  // namespace

// Every file is made at the size the program draws it (one texel to a pixel at scale 1) and
// again at exactly twice that; frames on a sheet hold ink and are parted by clear columns, so a
// filtered sample at one frame's edge never reads its neighbour.
TEST(Pictures, EachFileIsItsDrawnSizeAndTheSecondSetExactlyTwice) {
    for (const PictureFile& file : pictureFiles) {
        SCOPED_TRACE(file.name);
        for (const unsigned factor : {1u, 2u}) {
            SCOPED_TRACE(factor);
            sf::Image image;
            ASSERT_TRUE(image.loadFromFile(Pictures::path(file.picture, static_cast<float>(factor))));
            EXPECT_EQ(image.getSize(), sheetSize(file, factor));
            const unsigned w = static_cast<unsigned>(file.frameSize.x) * factor;
            const unsigned gap = Pictures::frameGap * factor;
            for (unsigned frame = 0; frame < static_cast<unsigned>(file.frames); ++frame) {
                const unsigned left = frame * (w + gap);
                EXPECT_TRUE(anyInk(image, left, left + w)) << "frame " << frame << " is blank";
                if (frame + 1 < static_cast<unsigned>(file.frames)) {
                    EXPECT_TRUE(clearColumns(image, left + w, left + w + gap)) << "after frame " << frame;
                }
            }
        }
    }
}

// The table follows Picture's order (Pictures looks a picture up by its place), names each file
// once, and the layout's sizes are the ones the panels were laid out for.
TEST(Pictures, TheTableNamesEachPictureOnceAtTheSizesTheLayoutUses) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < pictureFiles.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(pictureFiles[i].picture), i) << pictureFiles[i].name;
        EXPECT_TRUE(names.insert(pictureFiles[i].name).second) << pictureFiles[i].name;
    }
    const struct {
        Picture picture;
        sf::Vector2i size;
    } layout[] = {
        {Picture::setupCard, {1020, 320}},  {Picture::fieldActive, {410, 42}}, {Picture::fieldIdle, {410, 42}},
        {Picture::nameField, {369, 42}},    {Picture::dialog, {500, 350}},     {Picture::toolbar, {20, 20}},
        {Picture::rowHighlight, {255, 34}}, {Picture::fileIcons, {24, 24}},    {Picture::searchIdle, {255, 30}},
        {Picture::driveHighlight, {258, 115}}, {Picture::button, {156, 47}},  {Picture::close, {30, 30}},
        {Picture::closeSmall, {15, 15}},
    };
    for (const auto& each : layout) EXPECT_EQ(Pictures::file(each.picture).frameSize, each.size) << Pictures::file(each.picture).name;
    EXPECT_EQ(Pictures::file(Picture::toolbar).frames, 7);
    EXPECT_EQ(Pictures::file(Picture::fileIcons).frames, 9);
}
