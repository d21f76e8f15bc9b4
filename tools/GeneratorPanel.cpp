/*
 * Makes a random password, shows it in a panel opened from a tool entry, copies it to the
 * clipboard and empties the clipboard once the set time has passed. While the panel is open,
 * update places the items, fills the password and shows it before it reads the presses, so a new
 * size or an emptied password shows in the next frame. copyPending ties a copy to the countdown
 * and the erase, and it outlives the closing of the panel. untilClockChange repeats the time tests
 * of update without acting on them, so the two must be changed together.
 */
#include "tools/GeneratorPanel.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <string>

#include "ui/ContentPanels.h"
#include "ui/Frame.h"
#include "ui/Pictures.h"
#include "ui/Keystrokes.h"
#include "ui/Pointer.h"
#include "ui/Shown.h"
#include "platform/Clipboard.h"
#include "platform/SecureRandom.h"
#include "crypto/PasswordGenerator.h"
#include "ui/SharpText.h"

namespace {

// Given as both x and y to an item that is not in use.
constexpr float parked = Parked::far;

const sf::Color dimWhite(255, 255, 255, 200);
const sf::Color passwordGreen(26, 188, 156, 255);
const sf::Color sizeGreen(26, 188, 156, 200);
const sf::Color backgroundFill(38, 52, 57, 255);


// Makes the x of setPosition the middle of the text. The width is measured at the call, so it has
// to run again after the string changes. A template because SecretText is no sf::Text.
template <class Text>
void centre(Text& text) {
    text.setOrigin(text.getLocalBounds().width / 2.f, 0.f);
}

}  // namespace

GeneratorPanel::GeneratorPanel(SecureRandom& random, Clipboard& clipboard, const Pictures& pictures)
    : entry(pictures, Picture::generatorTile, font, "Password Generator", 110.f), random(&random), clipboard(&clipboard) {
    font.loadFromFile("src/Fonts/thick3.ttf");
    pictures.put(regenerateButton, Picture::regenerate);
    pictures.put(copyButton, Picture::copy);
    pictures.put(closeButton, Picture::close);
    pictures.put(sizeBackdrop, Picture::optionsPanel);
    pictures.put(preferencesBackdrop, Picture::optionsPanel);
    pictures.put(decreaseArrow, Picture::arrows, SheetFrame::minus);
    pictures.put(increaseArrow, Picture::arrows, SheetFrame::plus);
    // Ticked to match the three options, which start as true; update sets the frames from the
    // options afterwards.
    for (sf::Sprite* box : {&numbersBox, &symbolsBox, &uppercaseBox}) pictures.put(*box, Picture::checkBox, SheetFrame::ticked);
    // Both buttons are placed by their centres.
    for (sf::Sprite* button : {&regenerateButton, &copyButton}) {
        // Read after pictures.put, which gives the sprite the frame measured here.
        const sf::IntRect frame = button->getTextureRect();
        button->setOrigin(static_cast<float>(frame.width / 2), static_cast<float>(frame.height / 2));
    }
    background.setFillColor(backgroundFill);

    setUpText(title, font, "Password Generator", 30, sf::Color::White);
    passwordText.loadFont("src/Fonts/thick3.ttf");
    passwordText.setCharacterSize(30);
    passwordText.setFillColor(passwordGreen);
    setUpText(sizeHeading, font, "Password Size", 30, sf::Color::White);
    setUpText(sizePrompt, font, "Set the password size in letters:", 20, dimWhite);
    // Empty until layOut writes the size.
    setUpText(sizeValue, font, "", 20, sizeGreen);
    setUpText(preferencesHeading, font, "Password Preferences", 25, sf::Color::White);
    setUpText(numbersLabel, font, "Include Numbers", 20, dimWhite);
    setUpText(symbolsLabel, font, "Include Symbols", 20, dimWhite);
    setUpText(uppercaseLabel, font, "Include Uppercase", 20, dimWhite);
    setUpText(countdownLabel, font, "Clipboard will be erased after: ", 15, sf::Color::White);
    setUpText(countdownValue, font, "", 15, passwordGreen);
}

// Runs in each frame the panel is open, since park moves the items away and the window's width may
// change. The items that use width follow it; the two option blocks stay at fixed places.
void GeneratorPanel::layOut(int width) {
    const float contentCentre = static_cast<float>((width + 280) / 2);
    title.setPosition(contentCentre, 40.f);
    centre(title);
    // The two buttons sit 45 pixels either side of contentCentre: a width of 1280 gives 735 and
    // 825 around 780.
    regenerateButton.setPosition(static_cast<float>((width + 190) / 2), 300.f);
    copyButton.setPosition(static_cast<float>((width + 370) / 2), 300.f);
    sizeBackdrop.setPosition(330.f, 400.f);
    preferencesBackdrop.setPosition(920.f, 400.f);
    sizeHeading.setString("Password Size");
    sizeHeading.setPosition(360.f, 420.f);
    sizePrompt.setString("Set the password size in letters:");
    sizePrompt.setPosition(360.f, 460.f);
    sizeValue.setString(std::to_string(passwordLength) + " letters");
    sizeValue.setPosition(360.f, 490.f);
    decreaseArrow.setPosition(700.f, 458.f);
    increaseArrow.setPosition(750.f, 458.f);
    preferencesHeading.setPosition(950.f, 420.f);
    numbersLabel.setPosition(950.f, 450.f);
    symbolsLabel.setPosition(950.f, 475.f);
    uppercaseLabel.setPosition(950.f, 500.f);
    numbersBox.setPosition(1150.f, 450.f);
    symbolsBox.setPosition(1150.f, 477.f);
    uppercaseBox.setPosition(1150.f, 504.f);
    closeButton.setPosition(static_cast<float>(width - 50), 40.f);
    passwordText.setPosition(contentCentre, 150.f);
    background.setPosition(280.f, 100.f);
    // Reaches from x = 280 to the window's right edge.
    background.setSize(sf::Vector2f(static_cast<float>(width - 280), 140.f));
    // Only the origin is set here; update places the label. A copy can be made only in a frame
    // that ran layOut, so the origin is ready before a countdown starts.
    centre(countdownLabel);
}

void GeneratorPanel::park() {
    // The countdown texts are left out because a pending copy keeps them on screen after the panel
    // closes; update parks them itself. The password is not touched.
    for (sf::Transformable* item : std::initializer_list<sf::Transformable*>{
             &closeButton, &title, &passwordText, &background, &regenerateButton, &copyButton, &sizeBackdrop,
             &preferencesBackdrop, &sizeHeading, &sizePrompt, &sizeValue, &decreaseArrow, &increaseArrow,
             &preferencesHeading, &numbersLabel, &symbolsLabel, &uppercaseLabel, &numbersBox, &symbolsBox,
             &uppercaseBox}) {
        item->setPosition(parked, parked);
    }
}

// A size of zero or less returns early, since the cast to std::size_t would turn a negative one
// into a huge count.
void GeneratorPanel::generate(SecureRandom& random) {
    // A password shorter than the size (the size was raised) is extended, so the panel always
    // shows exactly as many characters as the size value says.
    if (passwordLength <= 0) return;
    // Only the missing characters are added: going from 32 to 34 adds two. That lets update call
    // this in every open frame without changing a full password. The three options are all bools
    // passed by position, so a swapped pair would still compile.
    PasswordGenerator::fillTo(password, static_cast<std::size_t>(passwordLength), random,
                              {includeUppercase, includeNumbers, includeSymbols});
}

void GeneratorPanel::forgetShown() { passwordText.forget(); }

// Clears both the bytes and the text made from them. copyPending stays set, so a copy already on
// the clipboard is still erased on time.
void GeneratorPanel::forgetPassword() {
    password.wipe();
    forgetShown();
}

sf::Time GeneratorPanel::untilClockChange(const Clock& clipboardClock, std::int32_t clipboardEraseSeconds,
                                          bool generatorOpen, bool countdownShown) const {
    const sf::Int64 second = 1000000;
    const sf::Int64 elapsed = clipboardClock.getElapsedTime().asMicroseconds();
    sf::Int64 until = std::numeric_limits<sf::Int64>::max();
    // Erasing again on every frame past the time, while the panel is open, needs no wake-up.
    const sf::Int64 erase = static_cast<sf::Int64>(clipboardEraseSeconds) * second;
    // Uses <= because update erases only when the time is strictly past: at exactly the set time
    // the erase is still due and the wait is zero. With 30 seconds set and 12.3 elapsed it is 17.7
    // seconds.
    if ((copyPending || generatorOpen) && elapsed <= erase) until = erase - elapsed;
    // The seconds shown drop as the clock passes each whole second.
    if (copyPending && countdownShown && elapsed >= 0) {
        // Rounds elapsed up to a whole second: 2,300,000 gives 3,000,000, a wait of 700,000. An
        // exact 2,000,000 stays as it is and gives zero, as the number shown drops just after that
        // moment.
        const sf::Int64 nextWhole = (elapsed + second - 1) / second * second;
        until = std::min(until, nextWhole - elapsed);
    }
    return sf::microseconds(until);
}

void GeneratorPanel::update(const Frame& frame, Keystrokes& keys, bool inUse, ContentPanels& panels, Clock& clipboardClock,
                            std::int32_t clipboardEraseSeconds) {
    const sf::RectangleShape& pointerRect = frame.pointerRect;
    // A reference into panels, so closing below writes through and the erase test at the end sees
    // the new value.
    bool& generatorOpen = panels.generatorOpen;
    if (inUse) {
        const int width = frame.windowSize().x;
        if (entry.pressed(frame) && !generatorOpen) panels.open(ContentPanels::generator);

        if (generatorOpen) {
            layOut(width);
            // The order matters: the password is filled before it is shown, and shown before
            // centre measures it.
            generate(*random);
            passwordText.show(password);
            centre(passwordText);

            // Closing takes effect on the next frame; this one still runs as open.
            if (frame.pressedOn(closeButton) || keys.take(sf::Keyboard::Escape)) generatorOpen = false;

            tintByHover(regenerateButton, pointerRect);
            // The next frame's generation fills the emptied password again.
            if (frame.pressedOn(regenerateButton)) password.clear();

            tintByHover(copyButton, pointerRect);
            if (frame.pressedOn(copyButton)) {
                // A second copy gets the full time again, even while an earlier one is pending.
                clipboardClock.restart();
                // A refused copy still starts the countdown; the erase then empties whatever
                // the clipboard holds.
                (void)clipboard->setText(password);
                copyPending = true;
            }

            tintByHover(decreaseArrow, pointerRect);
            tintByHover(increaseArrow, pointerRect);
            // The size stays between 0 and maximumLength. layOut has already written this frame's
            // size text.
            if (frame.pressedOn(decreaseArrow) && passwordLength > 0) --passwordLength;
            if (frame.pressedOn(increaseArrow) && passwordLength < maximumLength) ++passwordLength;

            const struct {
                sf::Sprite& box;
                bool& option;
            } boxes[] = {{numbersBox, includeNumbers}, {symbolsBox, includeSymbols}, {uppercaseBox, includeUppercase}};
            // The flip comes before showFrame, so the tick changes at once, while generate first
            // sees the new option in the next frame.
            for (const auto& b : boxes) {
                if (frame.pressedOn(b.box)) b.option = !b.option;
                showFrame(b.box, b.option ? SheetFrame::ticked : SheetFrame::empty);
            }
        } else {
            park();
        }

        if (copyPending) {
            countdownLabel.setPosition(static_cast<float>((width + 280) / 2 - 20), 5.f);
            // Whole seconds left, cut toward zero, in 64-bit microseconds: any stored number of
            // seconds (negative, INT_MAX) counts down without overflow.
            const sf::Int64 left = static_cast<sf::Int64>(clipboardEraseSeconds) * 1000000 -
                                   clipboardClock.getElapsedTime().asMicroseconds();
            // With 30 seconds set and 0.4 elapsed, 29,600,000 / 1,000,000 shows 29. In the frame
            // that erases, a small negative rest shows as 0.
            countdownValue.setString(std::to_string(left / 1000000) + " sec");
            // The label's origin is its middle, so half its width further is its right edge.
            countdownValue.setPosition(countdownLabel.getPosition().x + countdownLabel.getLocalBounds().width / 2.f,
                                       5.f);
        } else {
            countdownLabel.setPosition(parked, parked);
            countdownValue.setPosition(parked, parked);
        }
    }

    // The erase runs whatever the stage and focus. While the panel is open it empties the
    // clipboard on every frame past the time, so nothing copied elsewhere lingers there.
    if (clipboardClock.getElapsedTime() > sf::microseconds(static_cast<sf::Int64>(clipboardEraseSeconds) * 1000000)) {
        // A refused erase clears the pending copy all the same; an open panel retries next frame.
        if (generatorOpen || copyPending) (void)clipboard->clear();
        // The next update in use parks the countdown, and with the panel closed untilClockChange
        // has nothing due.
        copyPending = false;
    }
}

void GeneratorPanel::draw(const Frame& frame) {
    sf::RenderWindow& window = frame.window;
    entry.draw(window, frame.pointerRect, static_cast<float>(frame.windowSize().y));
    // Parked items (the panel closed, the countdown over) are left out.
    drawEachShown(window, title, background, passwordText, regenerateButton, copyButton, closeButton, sizeBackdrop,
                  preferencesBackdrop, sizeHeading, sizePrompt, sizeValue, decreaseArrow, increaseArrow, numbersLabel,
                  symbolsLabel, uppercaseLabel, preferencesHeading, numbersBox, symbolsBox, uppercaseBox,
                  countdownLabel, countdownValue);
}
