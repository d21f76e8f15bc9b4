#pragma once
// The "Options" pop-up, opened from the tool bar: arrows that change the auto-lock minutes and
// the clipboard erase seconds, each change written to its preference file. Owns its drawables.
#include <array>
#include <cstdint>

#include <SFML/Graphics.hpp>

#include "platform/TimeSource.h"

struct ContentPanels;
class DurableIo;
struct Frame;
struct Session;
class EditorPanel;
class FileMenu;
class StatusLine;
class Style;

class OptionsPopup {
public:
    // Sprites and texts point into style and the pop-up's own panel picture; style must outlive
    // the pop-up.
    OptionsPopup(const TimeSource& time, const Style& style);
    // Sprites point at the pop-up's own texture.
    OptionsPopup(const OptionsPopup&) = delete;
    OptionsPopup& operator=(const OptionsPopup&) = delete;

    // Opens on the menu's options icon in the unlocked vault; while open, the menu's form and
    // dialog stay closed and the editor takes no input. Changes session.autoLockMinutes and
    // clipboardEraseSeconds. Runs only while the vault is in use (unlocked, its window focused);
    // the App checks that.
    void update(const Frame& frame, FileMenu& menu, ContentPanels& panels, EditorPanel& editor, Session& session,
                std::int32_t& clipboardEraseSeconds, StatusLine& status, DurableIo& files);
    // The two panels go below the tool bar's form and dialog, the rest above them.
    void drawPanels(sf::RenderTarget& target) const;
    void draw(sf::RenderTarget& target) const;
    // Moves every piece off-screen, where it neither shows nor is hit.
    void park();

    sf::Texture panelTexture;

    sf::Sprite optionsCloseButton;
    sf::Text optionsTitle;
    std::array<sf::Sprite, 2> optionsPanels;
    sf::Text lockHeading;
    sf::Text lockCaption;
    sf::Text lockValue;
    sf::Sprite lockMinus;
    sf::Sprite lockPlus;
    sf::Text clipboardHeading;
    sf::Text clipboardCaption;
    sf::Text clipboardValue;
    sf::Sprite clipboardMinus;
    sf::Sprite clipboardPlus;

private:
    void place(int width);

    // An arrow held down changes its value again every 0.3 s, for as long as the press that
    // began on it lasts and the pointer stays on it.
    Clock arrowClock;
    const sf::Sprite* heldArrow = nullptr;
};
