#include "auth/SetupScreen.h"

#include "ui/Frame.h"
#include "ui/DisplayText.h"
#include "ui/Pictures.h"
#include "ui/Keystrokes.h"
#include "ui/Pointer.h"
#include "auth/Session.h"
#include "auth/LoginRecordStore.h"
#include "auth/PasswordTyping.h"
#include "platform/DurableIo.h"
#include "platform/SecureRandom.h"
#include "platform/KeyboardLayout.h"
#include "ui/SharpText.h"

namespace {

constexpr unsigned characterSize = 18;
const sf::Color strengthColour(225, 225, 225, 150);
const sf::Color hintColour(255, 170, 90, 255);
constexpr unsigned hintSize = 14;

const char* const informationString =
    "To ensure the highest level of security, our\n"
    "application employs the robust AES encryption\n"
    "algorithm for both encryption and decryption\n"
    "processes. To utilize this feature, you must\n"
    "set a password with a length of 16, 24, or 32\n"
    "characters. If you forget this password, there\n"
    "will be no way to access / recover your data.\n"
    "For security purposes, your wireless internet\n"
    "adapter is disabled when you enter a password.";

// The line starts with a line break because it is appended to the strength rating and shown in the
// same text, one row below it.
struct LayoutName {
    const char* identifier;
    const char* line;
};

const LayoutName layoutNames[] = {
    {"00000409", "\nLanguage: Eng"}, {"00000408", "\nLanguage: Gre"}, {"00000407", "\nLanguage: Ger"},
    {"00000410", "\nLanguage: Ita"}, {"0000040C", "\nLanguage: Fre"}, {"00000C0A", "\nLanguage: Spa"},
    {"0000041F", "\nLanguage: Tur"}, {"00000419", "\nLanguage: Rus"},
};

// These are the key lengths AES allows, in bytes. Each typed character is stored as one byte, so
// they are character counts too: 15 or 17 characters are refused.
bool acceptableLength(std::size_t length) { return length == 16 || length == 24 || length == 32; }

// Byte classes of the "C" locale, spelled out so the global locale can't change them.
bool isLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// Space and bytes from 127 up belong to none of the four classes. An accented letter therefore
// adds to the password's length but not to its variety.
bool isPunct(unsigned char c) { return c > ' ' && c < 127 && !isLower(c) && !isUpper(c) && !isDigit(c); }

}  // namespace

SetupScreen::SetupScreen(KeyboardLayout* layout, SecureRandom& random, const FallbackFonts& fallbacks,
                         const Pictures& pictures_)
    : pictures(&pictures_), layout(layout), random(random) {
    font.loadFromFile("src/Fonts/consolas.ttf");
    titleFont.loadFromFile("src/Fonts/thick3.ttf");

    const char* const initialStrings[] = {"Enter Password: ", "Confirm Password: ", "Advance", "Password power: ",
                                          "Wellcome to Larkvane!", informationString};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i].setFont(i == welcomeText ? titleFont : font);
        texts[i].setCharacterSize(characterSize);
        texts[i].setScale(1.f, 1.f);
        texts[i].setFillColor(i == strengthText ? strengthColour : sf::Color::White);
        texts[i].setString(initialStrings[i]);
    }
    texts[strengthText].setPosition(15.f, 15.f);
    for (SecretText* field : {&passwordField, &confirmationField}) {
        field->loadFont("src/Fonts/consolas.ttf");
        field->setCharacterSize(characterSize);
        field->setFillColor(sf::Color::White);
    }
    setUpText(refusedHint, font, "", hintSize, hintColour);
    setUpText(recordProblem, font, fallbacks, "", hintSize, hintColour);

    pictures->put(sprites[menuSprite], Picture::setupCard);
    for (SpriteIndex box : {passwordBox, confirmationBox}) pictures->put(sprites[box], Picture::fieldIdle);
    for (SpriteIndex eye : {passwordEye, confirmationEye}) pictures->put(sprites[eye], Picture::eye, SheetFrame::hidden);
    activate(true);
}

void SetupScreen::activate(bool password) {
    passwordActive = password;
    confirmationActive = !password;
    sprites[passwordBox].setTexture(pictures->texture(password ? Picture::fieldActive : Picture::fieldIdle));
    sprites[confirmationBox].setTexture(pictures->texture(password ? Picture::fieldIdle : Picture::fieldActive));
}

void SetupScreen::handleEvent(const Frame& frame, const sf::Event& event, VaultStage stage) {
    if (stage != VaultStage::setUp || !frame.hasFocus()) return;

    // With two fields, the next one and the one before are the same: Shift+Tab needs no case.
    if (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::Tab) activate(!passwordActive);

    PasswordTyping::Effect typed = PasswordTyping::Effect::none;
    if (passwordActive) {
        typed = PasswordTyping::type(frame, event, typedPassword, maskedPassword);
    } else if (confirmationActive) {
        typed = PasswordTyping::type(frame, event, typedConfirmation, maskedConfirmation);
    }
    // The hint stays under the field that refused a character until the next edit.
    if (typed == PasswordTyping::Effect::refused) {
        hintField = passwordActive ? passwordBox : confirmationBox;
        refusedHint.setString(PasswordTyping::refusedHint);
    } else if (typed != PasswordTyping::Effect::none) {
        refusedHint.setString("");
    }

    showFields();
}

void SetupScreen::showFields() {
    passwordField.show(hidePassword ? maskedPassword : typedPassword, "_");
    confirmationField.show(hideConfirmation ? maskedConfirmation : typedConfirmation, "_");
}

void SetupScreen::update(const Frame& frame, const Keystrokes& keys, Session& session, DurableIo& files) {
    // A submit writes the record (a quarter second of key derivation): once per press, never for
    // the repeats of an Enter held after a failed write.
    const bool enterStarted = keys.pressedWithAnyModifier(sf::Keyboard::Enter);
    if (session.stage != VaultStage::setUp || !frame.hasFocus()) return;
    const sf::RectangleShape& pointerRect = frame.pointerRect;
    const sf::RectangleShape& clickMarker = frame.clickMarker;

    const sf::Vector2i size = frame.windowSize();
    const float cx = static_cast<float>(size.x / 2);
    const float cy = static_cast<float>(size.y / 2);

    texts[passwordText].setPosition(cx + 40, cy - 130);
    texts[confirmationText].setPosition(cx + 40, cy - 30);
    // Where the label's third line would begin after a space, as the fields once were.
    const sf::Vector2f fieldOffset(font.getGlyph(U' ', characterSize, false).advance,
                                   2.f * font.getLineSpacing(characterSize));
    passwordField.setPosition(texts[passwordText].getPosition() + fieldOffset);
    confirmationField.setPosition(texts[confirmationText].getPosition() + fieldOffset);
    texts[welcomeText].setPosition(cx - 470, cy - 145);
    texts[informationText].setPosition(cx - 470, cy - 105);
    sprites[menuSprite].setPosition(cx - 520, cy - 180);
    sprites[passwordBox].setPosition(cx + 20, cy - 100);
    sprites[confirmationBox].setPosition(cx + 20, cy);
    sprites[passwordEye].setPosition(cx + 440, cy - 85);
    sprites[confirmationEye].setPosition(cx + 440, cy + 15);
    texts[advanceText].setPosition(hits(pointerRect, texts[advanceText]) ? cx + 210 : cx + 230, cy + 80);

    const bool buttonDown = frame.pressed() || frame.held();
    if (hits(clickMarker, sprites[passwordBox]) && buttonDown) {
        activate(true);
    } else if (hits(clickMarker, sprites[confirmationBox]) && buttonDown) {
        activate(false);
    }

    strengthLabel = strengthLabelFor(strengthScore(typedPassword.view()));

    std::string identifier;
    const bool queried = layout != nullptr && layout->query(identifier);
    texts[strengthText].setString("Password power: " + strengthLabel + layoutLineFor(queried, identifier));

    texts[advanceText].setString(hits(pointerRect, texts[advanceText]) ? "> Advance <" : "Advance");

    const sf::Vector2f hintAt = sprites[hintField].getPosition() + sf::Vector2f(10.f, 44.f);
    refusedHint.setPosition(hintAt);
    recordProblem.setPosition(cx - 470, cy + 110);

    if (frame.pressedOn(texts[advanceText]) || enterStarted) {
        if (typedPassword.equals(typedConfirmation) && acceptableLength(typedPassword.size())) {
            std::string problem;
            if (LoginRecordStore::writeRecord(typedPassword, random, files,
                                              nullptr, &problem)) {
                session.stage = VaultStage::locked;
                recordProblem.setString("");
                if (!problem.empty()) recordWarning = "The password is saved, but may not survive a power cut: " + problem;
                // The next screen is the locked vault, which holds no key: the password is asked
                // for again there, and nothing typed here outlives the set-up.
                forgetTyped();
            } else {
                // Moving on would lock the user out for good: no record, no unlock. The fields
                // stay, so the user can try again once the cause is gone.
                recordProblem.setString(displayString("The password was not saved: " + problem));
            }
        }
    }

    // One flip per press, however long it is held. A field that was shown and is hidden again
    // forgets the glyphs it drew; the field shows the change at once.
    const auto toggle = [&](SpriteIndex eye, bool& hidden, SecretText& field) {
        if (!frame.pressedOn(sprites[eye])) return;
        hidden = !hidden;
        showFrame(sprites[eye], hidden ? SheetFrame::hidden : SheetFrame::shown);
        if (hidden) field.forget();
        showFields();
    };
    toggle(passwordEye, hidePassword, passwordField);
    toggle(confirmationEye, hideConfirmation, confirmationField);
}

void SetupScreen::draw(sf::RenderTarget& target) const {
    for (const sf::Sprite& sprite : sprites) target.draw(sprite);
    for (const sf::Text& text : texts) drawSharp(target, text);
    target.draw(passwordField);
    target.draw(confirmationField);
    drawSharp(target, refusedHint);
    target.draw(recordProblem);
}

// Scores 0 and 1 fall through to "Weak", and anything above 5 is capped at "Very Strong".
const char* SetupScreen::strengthLabelFor(int score) {
    switch (score) {
        case 2: return "Medium";
        case 3: return "Good";
        case 4: return "Strong";
        case 5: return "Very Strong";
        default: return score > 5 ? "Very Strong" : "Weak";
    }
}

void SetupScreen::forgetTyped() {
    typedPassword.wipe();
    typedConfirmation.wipe();
    maskedPassword.wipe();
    maskedConfirmation.wipe();
    refusedHint.setString("");
    passwordField.forget();
    confirmationField.forget();
    showFields();
}

// Below five bytes the score is 0; otherwise it is 1 plus one for each class present. "abc12" has
// lower case and digits, so 1 + 1 + 1 = 3, "Good"; five spaces match no class and score 1.
int SetupScreen::strengthScore(std::string_view password) {
    if (password.size() < 5) return 0;
    bool lower = false, upper = false, digit = false, punct = false;
    for (unsigned char c : password) {
        lower = lower || isLower(c);
        upper = upper || isUpper(c);
        digit = digit || isDigit(c);
        punct = punct || isPunct(c);
    }
    return 1 + lower + upper + digit + punct;
}

std::string SetupScreen::layoutLineFor(bool queried, const std::string& identifier) {
    if (!queried) return "\nLanguage: Failed to find...";
    for (const LayoutName& name : layoutNames) {
        // A substring search, so text around the identifier does not prevent a match; the first
        // table entry found wins.
        if (identifier.find(name.identifier) != std::string::npos) return name.line;
    }
    return "\nLanguage: Failed to identify...";
}
