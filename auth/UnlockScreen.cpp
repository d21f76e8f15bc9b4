#include "auth/UnlockScreen.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include "ui/Frame.h"
#include "ui/Keystrokes.h"
#include "auth/Session.h"
#include "ui/Pictures.h"
#include "ui/Pointer.h"
#include "auth/LoginRecordStore.h"
#include "auth/PasswordTyping.h"
#include "platform/DurableIo.h"
#include "platform/SecureRandom.h"
#include "crypto/Seal.h"
#include "platform/Background.h"
#include "ui/Requests.h"
#include "ui/SharpText.h"

namespace {

const sf::Color hintColour(255, 170, 90, 255);
constexpr std::size_t ivSize = 16;

// On the helper thread: only what it was given.
UnlockScreen::CheckResult checkTyped(SecretBytes typed, const std::array<unsigned char, ivSize>& iv) {
    UnlockScreen::CheckResult result;
    SecretBytes found;
    result.confirmed = LoginRecordStore::checkPassword(typed, found, iv.data(), &result.recordKey) &&
                       typed.equals(found);
    if (!result.confirmed) result.recordKey.wipe();
    result.password = std::move(typed);
    return result;
}

}  // namespace

UnlockScreen::UnlockScreen(SecureRandom& random, const FallbackFonts& fallbacks, const Pictures& pictures_)
    : pictures(&pictures_), random(random) {
    pictures->put(fieldSprite, Picture::fieldIdle);
    pictures->put(menuSprite, Picture::unlockCard);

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
    setUpText(refusedHint, font, "", 15, hintColour);
    setUpText(wrongPassword, font, "", 15, hintColour);
    setUpText(notice, font, fallbacks, "", 15, hintColour);
}

void UnlockScreen::handleEvent(const Frame& frame, const sf::Event& event, VaultStage stage) {
    if (stage != VaultStage::locked || !frame.hasFocus() || !fieldActive) return;

    const PasswordTyping::Effect typed = PasswordTyping::type(frame, event, typedPassword, maskedPassword);
    if (typed == PasswordTyping::Effect::refused) {
        refusedHint.setString(PasswordTyping::refusedHint);
    } else if (typed != PasswordTyping::Effect::none) {
        refusedHint.setString("");
    }
    // The line speaks of the password that was checked, not of the one being typed.
    if (typed != PasswordTyping::Effect::none) wrongPassword.setString("");
    typedText.setString(sf::String(std::string(maskedPassword.view()) + "_"));
}

void UnlockScreen::dropCheck() {
    // The helper keeps its own copies and wipes them as it ends; its answer is never read.
    pendingCheck = std::future<CheckResult>();
    checkAgain = false;
}

void UnlockScreen::forgetTyped() {
    dropCheck();
    typedPassword.wipe();
    maskedPassword.wipe();
    typedText.setString("_");
    refusedHint.setString("");
    wrongPassword.setString("");
}

void UnlockScreen::update(const Frame& frame, const Keystrokes& keys, Session& session, Requests& requests,
                          DurableIo& files, ThreadStarter& threads) {
    const sf::RectangleShape& pointerRect = frame.pointerRect;
    const unsigned char* iv = session.DocumentIv;
    // A press, never a repeat: the check reads the record and derives its key, once per press.
    // The Enter that created the password, and its repeats, are the set-up's.
    const bool enterStarted = keys.pressedWithAnyModifier(sf::Keyboard::Enter) && lockedAtFrameStart;
    if (session.stage != VaultStage::locked || !frame.hasFocus()) return;

    const sf::Vector2i size = frame.windowSize();
    const float cx = static_cast<float>(size.x / 2);
    const float cy = static_cast<float>(size.y / 2);

    fieldSprite.setPosition(cx - 220, cy);
    menuSprite.setPosition(cx - 260, cy - 130);
    welcomeText.setPosition(cx - 220, cy - 100);
    promptText.setPosition(cx - 220, cy - 60);
    typedText.setPosition(cx - 205, cy + 15);
    refusedHint.setPosition(cx - 210, cy + 50);
    wrongPassword.setPosition(cx - 210, cy + 70);
    notice.setPosition(cx - 260, cy + 160);

    if (frame.pressedOn(fieldSprite)) fieldActive = true;
    fieldSprite.setTexture(pictures->texture(fieldActive ? Picture::fieldActive : Picture::fieldIdle));

    showAdvance(hits(pointerRect, advanceText), cx, cy);

    const bool pressed = frame.pressedOn(advanceText) || enterStarted;
    if (checking()) {
        if (pressed) checkAgain = true;
        if (pendingCheck.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        CheckResult result = pendingCheck.get();
        applyCheck(session, result, requests, files);
        if (session.stage == VaultStage::locked && std::exchange(checkAgain, false)) startCheck(threads, iv);
    } else if (pressed) {
        startCheck(threads, iv);
    }
    showAdvance(hits(pointerRect, advanceText), cx, cy);
}

void UnlockScreen::showAdvance(bool over, float cx, float cy) {
    if (checking()) {
        advanceText.setString("Checking...");
        advanceText.setPosition(cx - 45, cy + 100);
    } else if (over) {
        advanceText.setString("> Advance <");
        advanceText.setPosition(cx - 45, cy + 100);
    } else {
        advanceText.setString("Advance");
        advanceText.setPosition(cx - 30, cy + 100);
    }
}

void UnlockScreen::startCheck(ThreadStarter& threads, const unsigned char* iv) {
    std::array<unsigned char, ivSize> ivCopy{};
    std::copy(iv, iv + ivSize, ivCopy.begin());
    SecretBytes typed;
    typed.assign(typedPassword);
    pendingCheck = Background::run(threads, [typed = std::move(typed), ivCopy]() mutable {
        return checkTyped(std::move(typed), ivCopy);
    });
    if (pendingCheck.valid()) return;
    // No thread: the check runs here, and its result is ready for the same frame.
    SecretBytes here;
    here.assign(typedPassword);
    std::promise<CheckResult> now;
    now.set_value(checkTyped(std::move(here), ivCopy));
    pendingCheck = now.get_future();
}

void UnlockScreen::applyCheck(Session& session, CheckResult& result, Requests& requests, DurableIo& files) {
    const unsigned char* iv = session.DocumentIv;
    if (!result.confirmed) {
        wrongPassword.setString(wrongPasswordLine);
        return;
    }
    // An old-form record gives the password away for its first eight bytes: now that the
    // password is proven, replace it. A failed rewrite is reported and changes nothing here.
    static_cast<void>(LoginRecordStore::migrateLegacyRecord(result.password, iv, random, files,
                                                                 &result.recordKey));
    session.idleClock.restart();
    session.MasterKey.assign(result.password);
    // An old-form record that could not be rewritten has no derived key; the password then
    // stands in for it, for this run's seals only.
    session.sealKey = Seal::deriveKey(result.recordKey.empty() ? result.password : result.recordKey);
    requests.rescanDrives = true;
    session.stage = VaultStage::unlocked;
    notice.setString("");
    // The key now lives in the session alone.
    forgetTyped();
}

void UnlockScreen::draw(sf::RenderTarget& target) const {
    target.draw(menuSprite);
    target.draw(fieldSprite);
    drawSharp(target, welcomeText);
    drawSharp(target, promptText);
    drawSharp(target, advanceText);
    drawSharp(target, typedText);
    drawSharp(target, refusedHint);
    drawSharp(target, wrongPassword);
    target.draw(notice);
}
