#pragma once
// A tool's entry in the lower left corner: its icon, its caption, and the highlight drawn while
// the pointer is on it. The generator and the donate panel open from theirs.
#include <SFML/Graphics.hpp>

struct Frame;
class Pictures;
enum class Picture;

class ToolEntry {
public:
    // The entry's top sits fromBottom pixels above the window's bottom edge. Its sprites point
    // into pictures (icon is the entry's own); pictures and font must outlive the entry.
    ToolEntry(const Pictures& pictures, Picture icon, const sf::Font& font, const char* caption, float fromBottom);
    ToolEntry(const ToolEntry&) = delete;
    ToolEntry& operator=(const ToolEntry&) = delete;

    // A press began on the entry in this frame.
    [[nodiscard]] bool pressed(const Frame& frame) const;
    // Places the entry for the window's height, then draws it.
    void draw(sf::RenderTarget& target, const sf::RectangleShape& pointerRect, float windowHeight);

    sf::Sprite toolIcon;
    sf::Sprite toolHighlight;
    sf::Text toolCaption;

private:
    float fromBottom;
};
