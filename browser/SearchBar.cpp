#include "browser/SearchBar.h"

#include "ui/Frame.h"
#include "ui/Pictures.h"
#include "ui/Pointer.h"
#include "ui/TypedText.h"
#include "browser/BrowserState.h"
#include "ui/DisplayText.h"
#include "ui/KeyboardFocus.h"

namespace {

// Room the field's picture leaves for text, from the text's left edge.
constexpr float textMargin = 14.f;
const sf::String cutMark = "...";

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
        // Tab's own text moves the keyboard on; it is no typing that would empty the list.
        const bool tabText = event.type == sf::Event::TextEntered && event.text.unicode == '\t';
        if (event.type == sf::Event::TextEntered && !tabText && !frame.keyPressed(sf::Keyboard::Enter)) {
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
            // The path is asked for: the keys go to the list and the editor again.
            browser.keyboardFocus.set(FocusPlace::fileList);
            active = false;
            barSprite.setTexture(pictures->texture(Picture::searchIdle));
        }
    }
    barText.setString(pathText.empty() ? sf::String("Search") : shownTail(pathText));
}

sf::String SearchBar::shownTail(const std::string& path) {
    const sf::String whole = displayString(path);
    const float room = barSprite.getGlobalBounds().width - (barText.getPosition().x - barSprite.getPosition().x) -
                       textMargin;
    barText.setString(whole);
    if (barText.getLocalBounds().width <= room) return whole;
    // The widest tail that fits: text widths grow with the characters kept.
    std::size_t low = 0, high = whole.getSize();
    while (low < high) {
        const std::size_t kept = (low + high + 1) / 2;
        barText.setString(cutMark + whole.substring(whole.getSize() - kept));
        if (barText.getLocalBounds().width <= room) {
            low = kept;
        } else {
            high = kept - 1;
        }
    }
    return cutMark + whole.substring(whole.getSize() - low);
}

void SearchBar::updateFocus(const Frame& frame, KeyboardFocus& focus) {
    if (frame.pressedOn(barSprite)) {
        focus.set(FocusPlace::pathField);
    } else if (frame.pressed() && focus.is(FocusPlace::pathField)) {
        focus.set(FocusPlace::fileList);
    }
    active = focus.is(FocusPlace::pathField);
    barSprite.setTexture(pictures->texture(active ? Picture::searchFocused : Picture::searchIdle));
}

void SearchBar::draw(sf::RenderTarget& target) const {
    target.draw(barSprite);
    target.draw(barText);
}
