#pragma once
#include <array>
#include <cstdint>

#include <SFML/Graphics.hpp>

#include "tools/ToolEntry.h"

struct ContentPanels;
struct Frame;
class Pictures;
class Keystrokes;
class ShellLauncher;

// The donate tool: the tool entry below the generator's and a panel asking for a donation,
// whose button opens the donation page in the desktop's browser.
class DonatePanel {
public:
    // The donation page opens through shell; its sprites point into pictures. Both must
    // outlive the panel.
    DonatePanel(ShellLauncher& shell, const Pictures& pictures);

    // Opens from its tool entry; its button opens the donation page once per press. The App calls
    // it only while the vault is unlocked and the window has focus. Escape closes it.
    void update(const Frame& frame, Keystrokes& keys, ContentPanels& panels);
    // Places the tool entry and draws every item; the App calls it only while the vault is
    // unlocked and the window has focus.
    void draw(const Frame& frame);

    static const char* const bodyString;


    sf::Font font;
    ToolEntry entry;

    sf::Sprite closeButton;
    sf::Sprite donateButton;
    sf::Text heading;
    sf::Text body;

private:
    ShellLauncher* shell;
};
