#pragma once
// The export pop-up, opened from the tool bar's export icon: previews the editor's text and
// writes it beside the shown folder's files as plain or encrypted text. An export file that is
// already there is replaced only after the user says so in its dialog. Owns its drawables.
// The file is written on a helper thread that owns copies of what it writes (the text and key in
// SecretBytes, the target, the IV) and the io, which must outlive it. The frame keeps drawing
// meanwhile, the button reads "Exporting...", and the outcome reaches the status line in the
// first frame after it comes, also after a lock. One export at a time; without a thread it is
// written in the frame.
#include <array>
#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <string_view>

#include <SFML/Graphics.hpp>

#include "ui/FallbackText.h"
#include "platform/SecretBytes.h"
#include "documents/ConfirmDialog.h"
#include "documents/Export.h"
#include "platform/TimeSource.h"

struct ContentPanels;
struct DocumentState;
struct Frame;
class Keystrokes;
struct SaveOutcome;
struct Requests;
struct ShownFolder;
class DurableIo;
class StatusLine;
class ThreadStarter;
class Style;

// What an encrypted export is written with: the vault's key and its documents' IV.
struct ExportKey {
    const SecretBytes& masterKey;
    const unsigned char* iv;
};

// What an export writes: the open document, under which key, beside which folder's files; and
// whether the vault is still unlocked (a lock cancels a question about a replacement).
struct ExportSource {
    DocumentState& document;
    ExportKey key;
    const ShownFolder& folder;
    bool unlocked;
};

// Where an export's write goes, and the helper it runs on.
struct ExportIo {
    DurableIo& files;
    ThreadStarter& threads;
};

class ExportPopup {
public:
    // Sprites and texts point into style, which must outlive the pop-up.
    ExportPopup(const TimeSource& time, const Style& style);
    ExportPopup(const ExportPopup&) = delete;
    ExportPopup& operator=(const ExportPopup&) = delete;

    // Opens the pop-up over the content area, closing what it covers, laid out at once; not while
    // its replace dialog is still asking.
    void open(ContentPanels& panels, int width);
    // While open, the App keeps the menu's form and dialog closed. It exports the document's text
    // beside the shown folder's files; an encrypted export uses key.iv and the configured export
    // key or, without one, key.masterKey. While the replace dialog is open only it acts; a lock
    // (source.unlocked false) or the pop-up closing cancels it. Enter exports, as the button does,
    // and Escape closes the pop-up (the dialog first, while it asks).
    void update(const Frame& frame, Keystrokes& keys, bool inUse, ContentPanels& panels, const ExportSource& source, Requests& requests,
                StatusLine& status, const ExportIo& io);
    void draw(sf::RenderTarget& target) const;
    // Moves every piece off-screen, where it neither shows nor is hit.
    void park();

    sf::Sprite exportCloseButton;
    sf::Text exportTitle;
    sf::RectangleShape exportNameBar;
    sf::Text exportNameCaption;
    FallbackText exportFileName;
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
    // An export being written.
    [[nodiscard]] bool exporting() const { return pendingExport.valid(); }
    // Waits up to within for an export being written; true when it is done, or none is under way.
    // The frame never calls it; tests do, to see the outcome taken in the next frame.
    [[nodiscard]] bool settleExport(std::chrono::milliseconds within) const {
        return !pendingExport.valid() || pendingExport.wait_for(within) == std::future_status::ready;
    }
    // Restarted after an export; the list is read again shortly after.
    Clock reloadClock;
    // The build's exportKey setting (empty when the deployment set none), read where it lies in
    // the program. An encrypted export copies it into its job's SecretBytes, which go with the
    // job, so no copy outlives the export, let alone a lock. Tests stand in for a build that
    // sets one.
    std::string_view configuredKey;

private:
    void place(int width);
    // The export button was pressed: writes a new export file, or asks before replacing one.
    void startExport(ThreadStarter& threads, DurableIo& files, const std::string& folder,
                     const DocumentState& document, const ExportKey& key, StatusLine& status);
    // Hands the write of the document's text to target to a helper (or writes it here).
    void write(ThreadStarter& threads, DurableIo& files, const std::string& target, std::uint8_t mode,
               Export::Overwrite overwrite, const DocumentState& document, const ExportKey& key);
    // The outcome of an export that has been written, once: reported, or a question when the
    // name turned out taken (in the unlocked vault only).
    void takeExport(bool unlocked, StatusLine& status);
    void askReplace(const std::string& target, std::uint8_t mode);
    void cancelReplace();
    // Reports an export's outcome and starts the window in which the list is read again and the
    // pop-up closes.
    void finish(const SaveOutcome& outcome, StatusLine& status);
    // Less than 0.1 s since an export restarted the reload clock.
    [[nodiscard]] bool withinReloadWindow() const;

    // The reload clock runs from construction; only a restart opens a window.
    bool reloadClockRestarted = false;
    struct Written {
        Export::Result result;
        std::string target;
        std::uint8_t mode = 0;
    };
    std::future<Written> pendingExport;
};
