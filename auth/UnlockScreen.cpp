#include "auth/UnlockScreen.h"

#include "app/Frame.h"
#include "auth/Session.h"
#include "app/Pointer.h"
#include "auth/LoginRecordStore.h"
#include "crypto/Seal.h"

namespace {

constexpr float fieldScale = 0.2f;
constexpr float menuScale = 0.5f;

}  // namespace

UnlockScreen::UnlockScreen() {
    activeFieldTexture.loadFromFile("src/Textures/form.png");
    idleFieldTexture.loadFromFile("src/Textures/form2.png");
    menuTexture.loadFromFile("src/Textures/passMenu2.png");
    fieldSprite.setTexture(idleFieldTexture);
    fieldSprite.setScale(fieldScale, fieldScale);
    menuSprite.setTexture(menuTexture);
    menuSprite.setScale(menuScale, menuScale);

    font.loadFromFile("src/Fonts/thick3.ttf");
    welcomeText.setFont(font);
    welcomeText.setString("Welcome!");
    welcomeText.setCharacterSize(30);
    promptText.setFont(font);
    promptText.setString("Please enter your password below:");
    promptText.setCharacterSize(15);
    advanceText.setFont(font);
    advanceText.setString("Advance");
    advanceText.setCharacterSize(20);
    typedText.setFont(font);
    typedText.setCharacterSize(20);
}

void UnlockScreen::handleEvent(const Frame& frame, const sf::Event& event) {
    if (stageCopy != 1 || !frame.hasFocus() || !fieldActive) return;

    if (event.type == sf::Event::TextEntered) {
        const bool backspace = frame.keyPressed(sf::Keyboard::BackSpace);
        const bool enter = frame.keyPressed(sf::Keyboard::Enter);
        const auto byte = static_cast<unsigned char>(event.text.unicode & 0xFF);
        // Held keys are read when the event is handled, which can be after the key went up: the
        // control characters of Enter, Backspace or Tab (a key repeat queued behind a slow frame)
        // are never part of a password.
        const bool control = (byte < 0x20 && byte != '\t') || byte == 0x7F;
        if (!backspace && !enter && !control) {
            typedPassword.push_back(static_cast<char>(byte));
            maskedPassword.push_back('*');
        } else if (backspace && !enter && !typedPassword.empty()) {
            typedPassword.pop_back();
            maskedPassword.pop_back();
        }
    }
    typedText.setString(sf::String(std::string(maskedPassword.view()) + "_"));
}

void UnlockScreen::forgetTyped() {
    typedPassword.wipe();
    maskedPassword.wipe();
    foundPassword.wipe();
    typedText.setString("_");
}

void UnlockScreen::update(const Frame& frame, Session& session, bool& rescanRequested) {
    const sf::RectangleShape& pointerRect = frame.pointerRect;
    const sf::RectangleShape& clickMarker = frame.clickMarker;
    const unsigned char* iv = session.DocumentIv;
    // Followed in every stage and frame, so a key or button held from before (Enter that created
    // the password, a click that was resting on "Advance" when the vault locked) is no new press.
    const bool clickStarted = advancePress.started(frame.leftButtonDown());
    const bool enterStarted = enterPress.started(frame.keyPressed(sf::Keyboard::Enter));
    if (stageCopy != 1 || !frame.hasFocus()) return;

    const sf::Vector2i size = frame.windowSize();
    const float cx = static_cast<float>(size.x / 2);
    const float cy = static_cast<float>(size.y / 2);

    fieldSprite.setPosition(cx - 220, cy);
    menuSprite.setPosition(cx - 260, cy - 130);
    welcomeText.setPosition(cx - 220, cy - 100);
    promptText.setPosition(cx - 220, cy - 60);
    typedText.setPosition(cx - 205, cy + 15);

    fieldActive = hits(clickMarker, fieldSprite);
    fieldSprite.setTexture(fieldActive ? activeFieldTexture : idleFieldTexture);

    if (hits(pointerRect, advanceText)) {
        advanceText.setString("> Advance <");
        advanceText.setPosition(cx - 45, cy + 100);
    } else {
        advanceText.setString("Advance");
        advanceText.setPosition(cx - 30, cy + 100);
    }

    // The click marker lands where the press began, in the frame it began.
    if ((clickStarted && hits(clickMarker, advanceText)) || enterStarted) {
        SecretBytes recordKey;
        if (LoginRecordStore::checkPassword(typedPassword, foundPassword, iv, &recordKey) &&
            typedPassword.equals(foundPassword)) {
            // An old-form record gives the password away for its first eight bytes: now that the
            // password is proven, replace it. A failed rewrite is reported and changes nothing here.
            static_cast<void>(LoginRecordStore::migrateLegacyRecord(typedPassword, iv, *frame.services.random,
                                                                         *frame.services.durableIo, &recordKey));
            session.idleClock.restart();
            session.MasterKey.assign(typedPassword);
            // An old-form record that could not be rewritten has no derived key; the password then
            // stands in for it, for this run's seals only.
            session.sealKey = Seal::deriveKey(recordKey.empty() ? typedPassword : recordKey);
            rescanRequested = true;
            session.stage = 2;
            // The key now lives in the session alone.
            forgetTyped();
        }
        foundPassword.wipe();
    }
}

void UnlockScreen::draw(sf::RenderTarget& target) const {
    target.draw(menuSprite);
    target.draw(fieldSprite);
    target.draw(welcomeText);
    target.draw(promptText);
    target.draw(advanceText);
    target.draw(typedText);
}
