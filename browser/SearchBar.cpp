#include "browser/SearchBar.h"

#include "ui/Frame.h"
#include "ui/Pictures.h"
#include "ui/Pointer.h"
#include "ui/TypedText.h"
#include "browser/BrowserState.h"
#include "ui/DisplayText.h"

namespace {

constexpr std::size_t shownBytes = 28;

}  // namespace

SearchBar::SearchBar(const FallbackFonts& fallbacks, const Pictures& pictures_) : pictures(&pictures_) {
    font.loadFromFile("src/Fonts/thick3.ttf");
    barText.setString("Search");
    barText.setFont(font, fallbacks);
    barText.setCharacterSize(15);
    barText.setFillColor(sf::Color(255, 255, 255, 200));
    barText.setPosition(25.f, 58.f);
    pictures->put(barSprite, Picture::searchIdle);
    barSprite.setPosition(20.f, 52.f);
    barSprite.setColor(sf::Color(255, 255, 255, 250));
}

void SearchBar::handleEvent(const Frame& frame, const sf::Event& event, bool inUse,
                            BrowserState& browser) {
    std::string& pathText = browser.pathText;
    bool& searchTyped = browser.searchTyped;
    // Followed at every event, so a press held while the bar gains focus is not a new one.
    const bool enterStarted = enterPress.started(frame.keyPressed(sf::Keyboard::Enter));
    if (active && inUse) {
        // Keys are read as held at the time of each event: every event while Backspace is down
        // removes one more character, except the Backspace's own text event, whose control
        // character is not taken.
        bool refusedText = false;
        if (event.type == sf::Event::TextEntered && !frame.keyPressed(sf::Keyboard::Enter)) {
            refusedText = !appendTyped(pathText, event.text.unicode);
            searchTyped = true;
        } else {
            searchTyped = false;
        }
        if (frame.keyPressed(sf::Keyboard::BackSpace) && !refusedText) eraseLastCharacter(pathText);
        if (frame.keyPressed(sf::Keyboard::BackSpace) && frame.keyPressed(sf::Keyboard::LShift)) pathText.clear();
        // Enter lists the typed folder once per press, also when it is the one shown: typing
        // emptied the list, and the folder's files may have changed.
        if (enterStarted) {
            browser.pathChanged = true;
            browser.reloadListing = true;
        }
    }
    barText.setString(pathText.empty() ? sf::String("Search") : displayString(pathText.substr(0, shownBytes)));
}

void SearchBar::updateFocus(const sf::RectangleShape& clickMarker) {
    active = hits(clickMarker, barSprite);
    barSprite.setTexture(pictures->texture(active ? Picture::searchFocused : Picture::searchIdle));
}

void SearchBar::draw(sf::RenderTarget& target) const {
    target.draw(barSprite);
    target.draw(barText);
}
