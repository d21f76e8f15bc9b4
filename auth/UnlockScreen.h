#pragma once
#include <chrono>
#include <cstdint>
#include <future>
#include <string>

#include <SFML/Graphics.hpp>

#include "ui/DisplayText.h"
#include "ui/FallbackText.h"
#include "ui/Pointer.h"
#include "platform/SecretBytes.h"
#include "platform/TimeSource.h"

class DurableIo;
class Pictures;
class Keystrokes;
class SecureRandom;
class ThreadStarter;
struct Frame;
struct Session;
enum class VaultStage;
struct Requests;

// The locked vault: one masked field, "Advance", and the check against the login record. The
// check (scrypt, about a quarter second) runs on a helper thread that owns its inputs: a copy of
// the typed password in its own SecretBytes and of the document IV. Meanwhile the screen keeps
// drawing and shows "Checking...", and the field stays open: keys typed during the check edit it
// as usual and are kept when the check fails. A press of Enter or "Advance" during a check checks
// the field again once the first check has failed. A lock request or quit meanwhile drops the
// check, so its answer unlocks nothing; the helper's copies are wiped when it ends. Without a
// thread the check runs inline.
class UnlockScreen {
public:
    // random refills an old-form record once the password is proven; it must outlive the screen.
    // The notice (it may name a file) draws what its font lacks from fallbacks, which must outlive the screen.
    // Its sprites point into pictures, which must outlive it.
    UnlockScreen(SecureRandom& random, const FallbackFonts& fallbacks, const Pictures& pictures);

    void handleEvent(const Frame& frame, const sf::Event& event, VaultStage stage);
    // A press of Enter among keys, or a click on "Advance", checks the field. The right password
    // unlocks the session and asks for a drive rescan; a wrong one says so under the field.
    void update(const Frame& frame, const Keystrokes& keys, Session& session, Requests& requests, DurableIo& files,
                ThreadStarter& threads);
    // menuSprite, fieldSprite, welcomeText, promptText, advanceText, typedText, the refusal hint,
    // the wrong-password line and the notice.
    void draw(sf::RenderTarget& target) const;
    // A line under the form until the next unlock, such as a warning from the set-up.
    void showNotice(const std::string& line) { notice.setString(displayString(line)); }

    const Pictures* pictures;
    sf::Sprite fieldSprite;
    sf::Sprite menuSprite;
    sf::Font font;
    sf::Text welcomeText;
    sf::Text promptText;
    sf::Text advanceText;
    // Typing goes to the field from the start, without a click: it is the screen's only field, and
    // a press elsewhere leaves it active, as on the set-up screen.
    bool fieldActive = true;
    sf::Text typedText;
    SecretBytes maskedPassword;
    SecretBytes typedPassword;
    // Under the field after it refused a typed character, until the next edit.
    sf::Text refusedHint;
    // Under the field after a check found the password wrong, until the field changes.
    sf::Text wrongPassword;
    static constexpr const char* wrongPasswordLine = "Wrong password: the vault stays locked";
    FallbackText notice;
    // The vault was locked when this frame began; the App sets it before the set-up screen's
    // update. An Enter counts only if its press began while this screen showed: the one that
    // completes the set-up is the set-up's, not a submit of the empty field here.
    bool lockedAtFrameStart = false;

    // Wipes the typed password and its stars, and drops a check under way.
    void forgetTyped();
    // Drops a check under way: its answer is never taken. The field stays as it is.
    void dropCheck();
    // A check of the typed password is under way.
    [[nodiscard]] bool checking() const { return pendingCheck.valid(); }
    // Waits up to within for a check under way to answer; true when it has, or none is under way.
    // The frame never calls it; tests do, to see the answer taken in the next frame.
    [[nodiscard]] bool settleCheck(std::chrono::milliseconds within) const {
        return !pendingCheck.valid() || pendingCheck.wait_for(within) == std::future_status::ready;
    }

    // What the helper hands back: the password it checked, and when it was right, the record's key.
    struct CheckResult {
        bool confirmed = false;
        SecretBytes password;
        SecretBytes recordKey;
    };

private:
    SecureRandom& random;
    std::future<CheckResult> pendingCheck;
    bool checkAgain = false;

    void startCheck(ThreadStarter& threads, const unsigned char* iv);
    void applyCheck(Session& session, CheckResult& result, Requests& requests, DurableIo& files);
    void showAdvance(bool over, float cx, float cy);
};
