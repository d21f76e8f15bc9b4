#pragma once
#include <cstdint>
#include <string>

#include <SFML/Graphics.hpp>

#include "app/Pointer.h"
#include "crypto/SecretBytes.h"
#include "platform/TimeSource.h"

struct Frame;
struct Session;
enum class VaultStage;

// The locked vault: one masked field, "Advance", and the check against the login record.
class UnlockScreen {
public:
    UnlockScreen();

    void handleEvent(const Frame& frame, const sf::Event& event, VaultStage stage);
    // The right password unlocks the session and asks for a drive rescan.
    void update(const Frame& frame, Session& session, bool& rescanRequested);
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

    // Wipes the typed password, its stars and what the check found.
    void forgetTyped();

private:
    // The check reads the record and derives its key: it runs once per press of Enter, not on
    // every frame the key stays down.
    PressEdge enterPress;
};
