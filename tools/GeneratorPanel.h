#pragma once
#include <array>
#include <cstdint>

#include <SFML/Graphics.hpp>

#include "platform/SecretBytes.h"
#include "platform/TimeSource.h"
#include "tools/ToolEntry.h"
#include "ui/SecretText.h"

struct ContentPanels;
struct Frame;
class Keystrokes;
class Clipboard;
class Pictures;
class SecureRandom;

// The password generator tool: the tool entry in the lower left corner, the panel with the
// generated password, its size and character classes, copy to the clipboard, and the erase of
// the clipboard once the set seconds after a copy have passed.
class GeneratorPanel {
public:
    // Passwords come from random and copies go to clipboard; its sprites point into pictures.
    // All must outlive the panel.
    GeneratorPanel(SecureRandom& random, Clipboard& clipboard, const Pictures& pictures);

    // Opens from its tool entry; a copy restarts clipboardClock, and the clipboard is emptied once
    // clipboardEraseSeconds have passed since. The panel acts only while the vault is in use
    // (unlocked, its window focused); the erase runs in every frame. Escape closes it.
    void update(const Frame& frame, Keystrokes& keys, bool inUse, ContentPanels& panels, Clock& clipboardClock,
                std::int32_t clipboardEraseSeconds);
    // The App calls it only while the vault is in use.
    void draw(const Frame& frame);
    // Wipes the password and its text on the panel; the next frame the panel is open makes a new one.
    void forgetPassword();
    // Fills password up to passwordLength characters; a longer password stays as it is.
    void generate(SecureRandom& random);
    // How long until the clipboard clock next changes what the panel does or shows: the erase,
    // and while the countdown is shown, its next second. After that moment has passed, the next
    // update acts on it. sf::Time's largest value when nothing is due.
    [[nodiscard]] sf::Time untilClockChange(const Clock& clipboardClock, std::int32_t clipboardEraseSeconds,
                                            bool generatorOpen, bool countdownShown) const;

    static constexpr std::int32_t maximumLength = 60;


    sf::Font font;
    ToolEntry entry;

    sf::Sprite regenerateButton;
    sf::Sprite copyButton;
    sf::Sprite closeButton;
    sf::Sprite sizeBackdrop;
    sf::Sprite preferencesBackdrop;
    sf::Sprite decreaseArrow;
    sf::Sprite increaseArrow;
    sf::Sprite numbersBox;
    sf::Sprite symbolsBox;
    sf::Sprite uppercaseBox;
    sf::RectangleShape background;

    sf::Text title;
    // The generated password as drawn: no sf::Text, whose string would keep a longer password's
    // tail under a shorter one.
    SecretText passwordText;
    sf::Text sizeHeading;
    sf::Text sizePrompt;
    sf::Text sizeValue;
    sf::Text preferencesHeading;
    sf::Text numbersLabel;
    sf::Text symbolsLabel;
    sf::Text uppercaseLabel;
    sf::Text countdownLabel;
    sf::Text countdownValue;

    SecretBytes password;
    std::int32_t passwordLength = 32;
    bool includeNumbers = true;
    bool includeUppercase = true;
    bool includeSymbols = true;
    bool copyPending = false;

private:
    SecureRandom* random;
    Clipboard* clipboard;

    void layOut(int width);
    void forgetShown();
    void park();
};
