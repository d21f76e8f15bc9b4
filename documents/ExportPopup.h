#pragma once
// The export pop-up, opened from the tool bar's export icon: previews the editor's text and
// writes it beside the shown folder's files as plain or encrypted text. Owns its drawables.
#include <array>
#include <cstdint>

#include <SFML/Graphics.hpp>

#include "platform/TimeSource.h"

struct ContentPanels;
struct DocumentState;
struct Frame;
struct ListingReload;
struct Session;
class FileMenu;
class StatusLine;

class ExportPopup {
public:
    // font is the tool bar's; it must outlive the pop-up.
    ExportPopup(const TimeSource& time, const sf::Font& font);
    // Sprites point at the pop-up's own textures.
    ExportPopup(const ExportPopup&) = delete;
    ExportPopup& operator=(const ExportPopup&) = delete;

    // Opens on the menu's export icon in the unlocked vault; while open, the menu's form and
    // dialog stay closed. An encrypted export uses the session's IV.
    void update(const Frame& frame, FileMenu& menu, ContentPanels& panels, DocumentState& document,
                const Session& session, const ListingReload& reload, StatusLine& status);
    void draw(sf::RenderTarget& target) const;
    // Moves every piece off-screen, where it neither shows nor is hit.
    void park();

    enum TextureIndex { closeTexture = 0, checkboxTexture, buttonTexture, textureCount };
    std::array<sf::Texture, textureCount> textures;

    sf::Sprite exportCloseButton;
    sf::Text exportTitle;
    sf::RectangleShape exportNameBar;
    sf::Text exportNameCaption;
    sf::Text exportFileName;
    sf::Text exportModeCaptions;
    sf::Sprite plainBox;
    sf::Sprite encryptedBox;
    sf::Sprite exportButton;
    sf::Text exportButtonLabel;
    // 0: plain text, 1: encrypted under the export key. Kept for the run.
    std::uint8_t exportMode = 0;
    // Restarted after an export; the list is read again shortly after.
    Clock reloadClock;

private:
    void place(int width);
    // Less than 0.1 s since an export restarted the reload clock.
    [[nodiscard]] bool withinReloadWindow() const;

    // The reload clock runs from construction; only a restart opens a window.
    bool reloadClockRestarted = false;
};
