#pragma once
// The export pop-up, opened from the tool bar's export icon: previews the editor's text and
// writes it beside the shown folder's files as plain or encrypted text. An export file that is
// already there is replaced only after the user says so in its dialog. Owns its drawables.
#include <array>
#include <cstdint>
#include <string>

#include <SFML/Graphics.hpp>

#include "crypto/SecretBytes.h"
#include "documents/ConfirmDialog.h"
#include "platform/TimeSource.h"

struct ContentPanels;
struct DocumentState;
struct Frame;
struct SaveOutcome;
struct Session;
struct ShownFolder;
class DurableIo;
class FileMenu;
class StatusLine;
class Style;

class ExportPopup {
public:
    // Sprites and texts point into style, which must outlive the pop-up.
    ExportPopup(const TimeSource& time, const Style& style);
    ExportPopup(const ExportPopup&) = delete;
    ExportPopup& operator=(const ExportPopup&) = delete;

    // Opens on the menu's export icon in the unlocked vault; while open, the menu's form and
    // dialog stay closed. An encrypted export uses the session's IV, and the configured export
    // key or, without one, the master key. While the replace dialog is open only it acts; a lock
    // or the pop-up closing cancels it.
    void update(const Frame& frame, bool inUse, FileMenu& menu, ContentPanels& panels, DocumentState& document,
                const Session& session, ShownFolder& folder, StatusLine& status, DurableIo& files);
    void draw(sf::RenderTarget& target) const;
    // Moves every piece off-screen, where it neither shows nor is hit.
    void park();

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
    // 0: plain text, 1: encrypted. Kept for the run.
    std::uint8_t exportMode = 0;
    // Asks "Replace "<file>"?" with Replace and Cancel (Enter and Escape).
    ConfirmDialog replaceDialog;
    enum ReplaceButton { replaceButton = 0, cancelButton };
    // The file the open dialog asks about, and the mode it is to be written in.
    std::string pendingTarget;
    std::uint8_t pendingMode = 0;
    // Restarted after an export; the list is read again shortly after.
    Clock reloadClock;

private:
    void place(int width);
    // The export button was pressed: writes a new export file, or asks before replacing one.
    void startExport(const std::string& folder, const DocumentState& document, const Session& session,
                     DurableIo& io, StatusLine& status);
    void askReplace(const std::string& target, std::uint8_t mode);
    void cancelReplace();
    // Reports an export's outcome and starts the window in which the list is read again and the
    // pop-up closes.
    void finish(const SaveOutcome& outcome, StatusLine& status);
    // Less than 0.1 s since an export restarted the reload clock.
    [[nodiscard]] bool withinReloadWindow() const;

    // The reload clock runs from construction; only a restart opens a window.
    bool reloadClockRestarted = false;
    // The build's exportKey setting; empty when the deployment set none.
    SecretBytes configuredKey;
};
