#pragma once
#include <cstdint>
#include <string>

#include <SFML/Graphics.hpp>

#include "ui/FallbackText.h"
#include "ui/Pointer.h"

struct BrowserState;
struct Frame;
class Pictures;

// The path field above the drive panel: it edits pathText a character at a time, in UTF-8, and
// Enter asks the file list to list the typed path, once per press.
class SearchBar {
public:
    // The typed path draws what its font lacks from fallbacks, which must outlive the bar; so
    // must pictures, which its sprite points into.
    SearchBar(const FallbackFonts& fallbacks, const Pictures& pictures);

    // Typing into the bar edits the browser's path text while the vault is in use (unlocked, its
    // window focused); Enter asks for it to be listed.
    void handleEvent(const Frame& frame, const sf::Event& event, bool inUse, BrowserState& browser);
    // The bar has focus exactly while the last left click lies on it.
    void updateFocus(const sf::RectangleShape& clickMarker);
    void draw(sf::RenderTarget& target) const;

    const Pictures* pictures;
    sf::Font font;
    FallbackText barText;
    sf::Sprite barSprite;
    bool active = false;

private:
    PressEdge enterPress;
};
