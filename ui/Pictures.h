#pragma once
// Every picture the window draws, loaded once and shared by reference: panels point their
// sprites at these textures. The files (scripts/make_textures.py draws them) are made at the
// size the program shows them, so a sprite draws its texture one texel to a pixel; screens
// scaled past 100% get the set drawn at twice that size (src/Textures/2x), drawn at half the
// sprite scale, so a picture covers the same room in the view and is sharp on the screen.
// Pictures drawn together (the tool bar's icons, the file list's icons, a control's states)
// are frames of one sheet: one texture to bind and to keep.
//
// sf::Texture keeps no copy of the decoded pixels: once loaded, a picture lives in the GL driver only.
#include <array>
#include <cstddef>
#include <string>

#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/Sprite.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/System/Vector2.hpp>

enum class Picture {
    setupCard,
    unlockCard,
    dialog,
    fieldActive,
    fieldIdle,
    nameField,
    eye,
    toolbar,
    button,
    close,
    closeSmall,
    checkBox,
    arrows,
    optionsPanel,
    drive,
    driveHighlight,
    fileIcons,
    rowHighlight,
    searchFocused,
    searchIdle,
    generatorTile,
    donateTile,
    toolHighlight,
    regenerate,
    copy,
    donateButton,
};

// A picture's file and the size of one of its frames on screen at scale 1; a sheet holds its
// frames left to right, Pictures::frameGap pixels apart.
struct PictureFile {
    Picture picture;
    const char* name;
    sf::Vector2i frameSize;
    int frames;
};

// In the order of Picture.
extern const std::array<PictureFile, 26> pictureFiles;

// Frames on the sheets of two, left to right.
namespace SheetFrame {
constexpr int normal = 0, hover = 1;  // button, donateButton
constexpr int empty = 0, ticked = 1;  // checkBox
constexpr int minus = 0, plus = 1;    // arrows
constexpr int hidden = 0, shown = 1;  // eye
}  // namespace SheetFrame

// Shows frame index of the sheet of frames a sprite points at (Pictures::put chose the sheet),
// in whichever set it was loaded from.
void showFrame(sf::Sprite& sprite, int index, int frames = 2);

class Pictures {
public:
    static constexpr int frameGap = 1;

    // scale: the screen's scale factor; past 1 the 2x set is loaded. A missing file shows as
    // blank; SFML says which on standard error.
    explicit Pictures(float scale = 1.f);
    // Sprites point at its textures.
    Pictures(const Pictures&) = delete;
    Pictures& operator=(const Pictures&) = delete;

    [[nodiscard]] const sf::Texture& texture(Picture picture) const;
    // Frame index of picture's sheet, in the loaded set's texels.
    [[nodiscard]] sf::IntRect frame(Picture picture, int index = 0) const;
    // Points sprite at a frame of picture, at the sprite scale that draws it at its size on screen.
    void put(sf::Sprite& sprite, Picture picture, int index = 0) const;
    // The set loaded: texels per pixel on screen at scale 1 (1 or 2).
    [[nodiscard]] int setFactor() const { return factor; }
    // The sprite scale that draws a picture at its size on screen at scale 1.
    [[nodiscard]] float spriteScale() const { return 1.f / static_cast<float>(factor); }
    // The file of picture in the set for scale (relative to the working folder).
    [[nodiscard]] static std::string path(Picture picture, float scale);
    [[nodiscard]] static const PictureFile& file(Picture picture);

private:
    int factor;
    std::array<sf::Texture, pictureFiles.size()> textures;
};
