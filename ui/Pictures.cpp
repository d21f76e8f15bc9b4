/*
 * Keeps a table of picture files and loads each into a texture slot numbered by its enum value.
 * The scale picks one of two sets at construction, and that choice fixes the factor by which later
 * texture rectangles grow and sprite scales shrink. A sprite is first given its sheet, frame and
 * scale by put(); showFrame() then moves it along that sheet without needing the Pictures object.
 * The textures must outlive the sprites pointing at them.
 */
#include "ui/Pictures.h"

#include <string>

// The same table as scripts/make_textures.py's, which draws the files.
const std::array<PictureFile, 26> pictureFiles{{
    {Picture::setupCard, "passMenu.png", {1020, 320}, 1},
    {Picture::unlockCard, "passMenu2.png", {490, 280}, 1},
    {Picture::dialog, "dialog.png", {500, 350}, 1},
    {Picture::fieldActive, "form.png", {410, 42}, 1},
    {Picture::fieldIdle, "form2.png", {410, 42}, 1},
    {Picture::nameField, "nameField.png", {369, 42}, 1},
    {Picture::eye, "eye.png", {23, 29}, 2},
    {Picture::toolbar, "toolbar.png", {20, 20}, 7},
    {Picture::button, "createFile.png", {156, 47}, 2},
    {Picture::close, "exitButton.png", {30, 30}, 1},
    {Picture::closeSmall, "exitButtonSmall.png", {15, 15}, 1},
    {Picture::checkBox, "checkbox.png", {26, 26}, 2},
    {Picture::arrows, "arrow2.png", {35, 35}, 2},
    {Picture::optionsPanel, "optionsMenu.png", {480, 165}, 1},
    {Picture::drive, "drive.png", {48, 48}, 1},
    {Picture::driveHighlight, "sel.png", {258, 115}, 1},
    {Picture::fileIcons, "fileIcons.png", {24, 24}, 9},
    {Picture::rowHighlight, "selectBox.png", {255, 34}, 1},
    {Picture::searchFocused, "searchBar.png", {255, 30}, 1},
    {Picture::searchIdle, "searchBar2.png", {255, 30}, 1},
    {Picture::generatorTile, "passwordGen.png", {50, 50}, 1},
    {Picture::donateTile, "donate.png", {50, 50}, 1},
    {Picture::toolHighlight, "toolsSel.png", {260, 46}, 1},
    {Picture::regenerate, "regenerate.png", {64, 64}, 1},
    {Picture::copy, "copy.png", {64, 64}, 1},
    {Picture::donateButton, "donateButton.png", {208, 63}, 2},
}};

namespace {

// Anything above 1 takes the doubled set: 1.25 gives 2, while 1 and below give 1.
int factorFor(float scale) { return scale > 1.f ? 2 : 1; }

}  // namespace

// The enum value is the row number, so a picture added to the enum needs its row at the same place
// in the table; otherwise lookups return a neighbour's file and size.
const PictureFile& Pictures::file(Picture picture) { return pictureFiles[static_cast<std::size_t>(picture)]; }

std::string Pictures::path(Picture picture, float scale) {
    return std::string(factorFor(scale) == 1 ? "src/Textures/" : "src/Textures/2x/") + file(picture).name;
}

Pictures::Pictures(float scale) : factor(factorFor(scale)) {
    for (const PictureFile& each : pictureFiles) {
        sf::Texture& texture = textures[static_cast<std::size_t>(each.picture)];
        static_cast<void>(texture.loadFromFile(path(each.picture, scale)));
        // Between the sets' sizes a texel covers part of a pixel: filtered, not dropped.
        texture.setSmooth(scale != static_cast<float>(factor));
    }
}

const sf::Texture& Pictures::texture(Picture picture) const { return textures[static_cast<std::size_t>(picture)]; }

sf::IntRect Pictures::frame(Picture picture, int index) const {
    const PictureFile& each = file(picture);
    // Table sizes are for scale 1, so both size and gap are multiplied: toolbar frame 3 in the
    // doubled set is 40 wide and starts at 3 * (40 + 2) = 126.
    const sf::Vector2i size = each.frameSize * factor;
    return {index * (size.x + frameGap * factor), 0, size.x, size.y};
}

void showFrame(sf::Sprite& sprite, int index, int frames) {
    // One frame leaves nothing to switch to, and the division below needs at least two.
    if (sprite.getTexture() == nullptr || frames < 2) return;
    // The current rectangle must already be one frame wide, as put() leaves it. With 23-wide
    // frames on a 47-wide sheet of two, the step is (47 - 23) / 1 = 24.
    sf::IntRect rect = sprite.getTextureRect();
    // Frames of one width, one gap apart: the last ends at the sheet's right edge.
    const int step = (static_cast<int>(sprite.getTexture()->getSize().x) - rect.width) / (frames - 1);
    rect.left = index * step;
    sprite.setTextureRect(rect);
}

void Pictures::put(sf::Sprite& sprite, Picture picture, int index) const {
    sprite.setTexture(texture(picture));
    // Set after the texture, because a sprite that already had one keeps its old rectangle when
    // given another.
    sprite.setTextureRect(frame(picture, index));
    sprite.setScale(spriteScale(), spriteScale());
}
