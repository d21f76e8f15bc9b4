#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <SFML/Graphics.hpp>

#include "ui/FallbackText.h"
#include "ui/Pointer.h"
#include "ui/SecretText.h"
#include "platform/SecretBytes.h"

class DurableIo;
class KeyboardLayout;
class Pictures;
class Keystrokes;
class SecureRandom;
struct Frame;
struct Session;
enum class VaultStage;

// First-run screen that creates the master password.
class SetupScreen {
public:
    // layout names the keyboard's language under the strength line (none: the query fails);
    // random fills the login record. Both must outlive the screen.
    // The record problem (it may name a file) draws what its font lacks from fallbacks, which must
    // outlive the screen. Its sprites point into pictures, which must outlive it too.
    SetupScreen(KeyboardLayout* layout, SecureRandom& random, const FallbackFonts& fallbacks, const Pictures& pictures);

    // Typing goes to the active field; Tab and Shift+Tab move between the two, in the order the
    // keys came, so "password, Tab, confirmation" typed at once lands in both fields.
    void handleEvent(const Frame& frame, const sf::Event& event, VaultStage stage);
    // Creating the password (a click on "Advance" or a press of Enter among keys) writes the
    // login record and moves the session to the locked stage; a record that could not be written
    // keeps the screen, with the reason below "Advance". A click on a field makes it the active one.
    void update(const Frame& frame, const Keystrokes& keys, Session& session, DurableIo& files);
    // The five sprites, then the six texts, the two fields, the refusal hint and the record's
    // problem.
    void draw(sf::RenderTarget& target) const;

    // Wipes both fields and what they show.
    void forgetTyped();

    [[nodiscard]] static const char* strengthLabelFor(int score);
    [[nodiscard]] static int strengthScore(std::string_view password);
    // "\nLanguage: ..." for a layout identifier, or for a failed query when queried is false.
    [[nodiscard]] static std::string layoutLineFor(bool queried, const std::string& identifier);

    enum TextIndex { passwordText = 0, confirmationText, advanceText, strengthText, welcomeText, informationText };
    enum SpriteIndex { menuSprite = 0, passwordBox, confirmationBox, passwordEye, confirmationEye };

    sf::Font font;
    sf::Font titleFont;
    // The password and confirmation texts are the fields' labels; what the fields show is drawn
    // under them by passwordField and confirmationField, which keep no copy they can't wipe.
    std::array<sf::Text, 6> texts;
    SecretText passwordField;
    SecretText confirmationField;
    // What was typed into the two fields, and the stars shown for it; wiped once accepted.
    SecretBytes typedPassword;
    SecretBytes typedConfirmation;
    SecretBytes maskedPassword;
    SecretBytes maskedConfirmation;
    std::string strengthLabel;
    // Exactly one field is active, the first one at the start: typing needs no click.
    bool passwordActive = true;
    bool confirmationActive = false;
    bool hidePassword = true;
    bool hideConfirmation = true;
    const Pictures* pictures;
    std::array<sf::Sprite, 5> sprites;
    // Under the field that refused a typed character, until the next edit.
    sf::Text refusedHint;
    SpriteIndex hintField = passwordBox;
    // Why the login record was not written; empty once it was.
    FallbackText recordProblem;
    // Set when the record was written but may not survive a power failure, for the locked
    // screen that follows to show; the App hands it on.
    std::string recordWarning;

private:
    // Each field shows its stars, or with its eye open what was typed, and the caret.
    void showFields();
    // The active field's box shows it, from the change on.
    void activate(bool password);

    KeyboardLayout* layout;
    SecureRandom& random;
};
