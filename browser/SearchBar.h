#pragma once
#include <cstdint>
#include <string>

#include <SFML/Graphics.hpp>

#include "ui/FallbackText.h"
#include "ui/Pointer.h"

struct BrowserState;
struct Frame;
class Pictures;
class KeyboardFocus;

// The path field above the drive panel: it edits pathText a character at a time, in UTF-8, and
// Enter asks the file list to list the typed path, once per press, and gives the keyboard back
// (the field loses focus). A path wider than the field shows its end, its start cut to "...".
class SearchBar {
public:
    // The typed path draws what its font lacks from fallbacks, which must outlive the bar; so
    // must pictures, which its sprite points into.
    SearchBar(const FallbackFonts& fallbacks, const Pictures& pictures);

    // Typing into the bar edits the browser's path text while the vault is in use (unlocked, its
    // window focused); Enter asks for it to be listed.
    void handleEvent(const Frame& frame, const sf::Event& event, bool inUse, BrowserState& browser);
    // A press on the bar gives it the keyboard, a press elsewhere takes the keyboard from it to
    // the file list (or to what the press chose); the bar takes typing and is drawn focused
    // while focus says it has the keyboard (Tab may bring it there too).
    void updateFocus(const Frame& frame, KeyboardFocus& focus);
    void draw(sf::RenderTarget& target) const;

    const Pictures* pictures;
    sf::Font font;
    FallbackText barText;
    sf::Sprite barSprite;
    bool active = false;

private:
    // The end of path that fits the field's width, with "..." for the start left out.
    [[nodiscard]] sf::String shownTail(const std::string& path);

    PressEdge enterPress;
};
