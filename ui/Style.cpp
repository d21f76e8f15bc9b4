#include "ui/Style.h"

const sf::IntRect Style::buttonFrame(0, 0, 520, 157);
const sf::IntRect Style::buttonHoverFrame(520, 0, 520, 157);
const sf::IntRect Style::boxEmptyFrame(0, 0, 174, 174);
const sf::IntRect Style::boxTickedFrame(174, 0, 174, 174);
const sf::IntRect Style::minusArrowFrame(0, 0, 174, 174);
// The sheet's second arrow begins one pixel after the first one's frame ends.
const sf::IntRect Style::plusArrowFrame(175, 0, 174, 174);

Style::Style() {
    // A missing picture or font shows as blank; SFML says which on standard error.
    static_cast<void>(font.loadFromFile("src/Fonts/thick3.ttf"));
    static_cast<void>(button.loadFromFile("src/Textures/createFile.png"));
    static_cast<void>(panel.loadFromFile("src/Textures/passMenu2.png"));
    static_cast<void>(closeButton.loadFromFile("src/Textures/exitButton.png"));
    static_cast<void>(checkBox.loadFromFile("src/Textures/checkbox.png"));
    static_cast<void>(arrows.loadFromFile("src/Textures/arrow2.png"));
}
