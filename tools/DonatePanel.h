#pragma once
#include <array>
#include <cstdint>

#include <SFML/Graphics.hpp>

#include "app/Pointer.h"
#include "platform/TimeSource.h"

class App;

// The donate tool: the tool entry below the generator's and a panel asking for a donation,
// whose button opens the donation page in the desktop's browser.
class DonatePanel {
public:
    explicit DonatePanel(const TimeSource& time);

    void update(App& app, std::int32_t stage, const sf::RectangleShape& pointerRect, bool& generatorOpen,
                bool& optionsOpen, bool& editorOpen, bool& exportOpen, bool& donateOpen);
    // Places the tool entry and draws every item; the App calls it only while the vault is
    // unlocked and the window has focus.
    void draw(App& app, const sf::RectangleShape& pointerRect);

    static const char* const bodyString;

    enum TextureIndex { toolTexture = 0, highlightTexture, exitTexture, buttonTexture, textureCount };

    sf::Font font;
    std::array<sf::Texture, textureCount> textures;
    Clock debounceClock;

    sf::Sprite toolIcon;
    sf::Sprite toolHighlight;
    sf::Sprite closeButton;
    sf::Sprite donateButton;
    sf::Text toolCaption;
    sf::Text heading;
    sf::Text body;

    // The page opens once per press, not on every frame the button stays down.
    PressEdge donatePress;
};
