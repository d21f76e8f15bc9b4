#pragma once
#include <cstdint>
#include <string>

#include <SFML/Graphics.hpp>

class App;

// The path field above the drive panel: it edits pathText byte by byte, and Enter asks the
// file list to list the typed path.
class SearchBar {
public:
    SearchBar();

    void handleEvent(std::string& pathText, const sf::Event& event, bool& searchTyped, bool& pathChanged,
                     std::int32_t stage, App& app);
    // The bar has focus exactly while the last left click lies on it.
    void updateFocus(const sf::RectangleShape& clickMarker);
    void draw(sf::RenderTarget& target) const;

    sf::Texture focusedTexture;
    sf::Texture unfocusedTexture;
    sf::Font font;
    sf::Text barText;
    sf::Sprite barSprite;
    bool active = false;
};
