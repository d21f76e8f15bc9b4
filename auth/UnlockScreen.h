#pragma once
#include <cstdint>
#include <string>

#include <SFML/Graphics.hpp>

#include "ui/Pointer.h"
#include "crypto/SecretBytes.h"
#include "platform/TimeSource.h"

class DurableIo;
class SecureRandom;
struct Frame;
struct Session;
enum class VaultStage;

// The locked vault: one masked field, "Advance", and the check against the login record.
class UnlockScreen {
public:
    // random refills an old-form record once the password is proven; it must outlive the screen.
    explicit UnlockScreen(SecureRandom& random);

    void handleEvent(const Frame& frame, const sf::Event& event, VaultStage stage);
    // The right password unlocks the session and asks for a drive rescan.
    void update(const Frame& frame, Session& session, bool& rescanRequested, DurableIo& files);
    // menuSprite, fieldSprite, welcomeText, promptText, advanceText, typedText, the refusal hint
    // and the notice.
    void draw(sf::RenderTarget& target) const;
    // A line under the form until the next unlock, such as a warning from the set-up.
    void showNotice(const std::string& line) { notice.setString(line); }

    sf::Texture activeFieldTexture;
    sf::Texture idleFieldTexture;
    sf::Texture menuTexture;
    sf::Sprite fieldSprite;
    sf::Sprite menuSprite;
    sf::Font font;
    sf::Text welcomeText;
    sf::Text promptText;
    sf::Text advanceText;
    SecretBytes foundPassword;
    bool fieldActive = false;
    sf::Text typedText;
    SecretBytes maskedPassword;
    SecretBytes typedPassword;
    // Under the field after it refused a typed character, until the next edit.
    sf::Text refusedHint;
    sf::Text notice;
    // The vault was locked when this frame began; the App sets it before the set-up screen's
    // update. An Enter counts only if its press began while this screen showed: the one that
    // completes the set-up is the set-up's, not a submit of the empty field here.
    bool lockedAtFrameStart = false;

    // Wipes the typed password, its stars and what the check found.
    void forgetTyped();

private:
    SecureRandom& random;
    // The check reads the record and derives its key: it runs once per press of Enter, not on
    // every frame the key stays down.
    PressEdge enterPress;
};
