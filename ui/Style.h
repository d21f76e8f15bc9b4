#pragma once
// The look the tool bar, its pop-ups and the dialogs share: the label font (and the fonts that
// draw what it lacks, for the texts of the user's: names, paths, messages), the pictures of the
// button, the framed panel, the close button, the check box and the arrows, and the frames on
// their sheets. The App loads it once and hands it to each panel that draws with it; their
// sprites and texts point into it, so it outlives them.
#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/Texture.hpp>

#include "ui/FallbackFonts.h"

class Style {
public:
    Style();
    // Sprites and texts point at its textures and font.
    Style(const Style&) = delete;
    Style& operator=(const Style&) = delete;

    sf::Font font;
    FallbackFonts fallbacks;
    sf::Texture button;
    sf::Texture panel;
    sf::Texture closeButton;
    sf::Texture checkBox;
    sf::Texture arrows;

    // Two frames side by side on the button, check-box and arrow sheets.
    static const sf::IntRect buttonFrame;
    static const sf::IntRect buttonHoverFrame;
    static const sf::IntRect boxEmptyFrame;
    static const sf::IntRect boxTickedFrame;
    static const sf::IntRect minusArrowFrame;
    static const sf::IntRect plusArrowFrame;
};
