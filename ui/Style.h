#pragma once
// The look the tool bar, its pop-ups and the dialogs share: the label font (and the fonts that
// draw what it lacks, for the texts of the user's: names, paths, messages) and the window's
// pictures (the button, the framed panel, the close button, the check box, the arrows and the
// rest). The App loads it once and hands it, or its pictures, to each panel that draws with it;
// their sprites and texts point into it, so it outlives them.
#include <SFML/Graphics/Font.hpp>

#include "ui/FallbackFonts.h"
#include "ui/Pictures.h"

class Style {
public:
    // scale: the screen's scale factor, which picks the set of pictures.
    explicit Style(float scale = 1.f);
    // Sprites and texts point at its textures and font.
    Style(const Style&) = delete;
    Style& operator=(const Style&) = delete;

    sf::Font font;
    FallbackFonts fallbacks;
    Pictures pictures;
};
