#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <SFML/Graphics.hpp>

#include "ui/FallbackText.h"
#include "browser/FolderListing.h"
#include "browser/Listing.h"
#include "platform/DirectoryLister.h"
#include "platform/ShellLauncher.h"
#include "platform/TimeSource.h"

struct BrowserState;
struct DocumentState;
struct Frame;
struct Requests;
class StatusLine;
class UnsavedChanges;

// What acting on a row changes besides the browser. A document or table row asks the App to open
// it (requests.openDocument); the App asks about unsaved edits first. A file that is a program
// by its execute bit alone asks the App to ask the user (requests.startProgram) and changes
// nothing yet. Entering a folder, opening with an association or starting a program closes the
// document and the editor here; with unsaved edits, that waits for the user's answer in unsaved.
struct OpenTargets {
    DocumentState& document;
    bool& editorOpen;
    StatusLine& status;
    UnsavedChanges& unsaved;
    Requests& requests;
    // Another of the App's questions waits for its answer: the rows wait too.
    bool otherQuestion = false;
};

class Pictures;

// The row icons: frames of one sheet, so every row's icon draws from one texture. Folder is
// also the default; Program stands for programs, shortcuts and web links; Document for
// documents of other programs (PDF, office files, e-books).
class IconSet {
public:
    // pictures must outlive the set and the rows.
    explicit IconSet(const Pictures& pictures);
    // Points a row's icon at role's frame.
    void put(sf::Sprite& icon, IconRole role) const;

    const Pictures* pictures;
};

// One listed entry. Its display text is built once, when it is listed; each frame only places
// the rows that can be seen.
struct FileEntry {
    FileEntry(std::string name, EntryKind kind, const TimeSource& time);

    std::string name;  // raw bytes, for opening and launching
    EntryKind kind;
    FallbackText displayText;
    sf::Sprite selectBox;
    sf::Sprite icon;
    Clock appearClock;
};

// The lower half of the left-hand column: the entries of pathText, one row each.
class FileListPanel {
public:
    // Programs, pictures and links start through shell, which must outlive the panel.
    // Names draw what their font lacks from fallbacks, which must outlive the panel.
    // Its sprites point into pictures, which must outlive the panel.
    FileListPanel(const TimeSource& time, ShellLauncher& shell, const FallbackFonts& fallbacks, const Pictures& pictures);

    // Lists browser.pathText when a listing is requested (a new path or a reload). The folder is
    // read on a helper thread; its rows replace the list when they arrive, in a later frame.
    // Until then the list keeps what it shows; after listing.wait it shows "Not answering".
    // The folder is read through lister.
    void refresh(const Frame& frame, BrowserState& browser, const IconSet& icons, StatusLine& status,
                 const std::shared_ptr<DirectoryLister>& lister);
    // Empties the list and drops a listing still under way.
    void clear(std::int32_t& entryCount);
    // Carries out the open action of an entry of the shown folder; true when it entered a folder
    // (the list is then empty). A document, and the question before an Executable starts, are
    // asked for in targets.requests; every other action closes the document.
    bool openEntry(BrowserState& browser, const OpenTargets& targets, const std::string& name, EntryKind kind);
    // Starts directory + name as a program and closes the document: a program row's action, and
    // what the App does once the user said Yes to starting an Executable.
    void startProgram(BrowserState& browser, const OpenTargets& targets, const std::string& directory,
                      const std::string& name);
    // update and draw run only while the vault is in use (unlocked, its window focused); the App
    // checks that.
    void update(const Frame& frame, BrowserState& browser, const OpenTargets& targets, const IconSet& icons,
                const std::shared_ptr<DirectoryLister>& lister);
    // A wheel notch (1 up, -1 down) over the list moves its rows by one pitch; never above the
    // first row.
    void scroll(const Frame& frame, std::int32_t notch, std::int32_t& fileScroll) const;
    void draw(const Frame& frame, std::int32_t fileScroll);
    // Rows in view are still appearing one by one after a listing or an accepted click.
    [[nodiscard]] bool rowsAppearing(std::int32_t scroll) const;

    sf::Font font;
    const Pictures* pictures;
    std::string lastListedPath;
    std::vector<FileEntry> entries;
    sf::Text counterText;
    sf::RectangleShape viewport;
    // How far one wheel notch moves the rows.
    static constexpr std::int32_t scrollPitch = 36;
    // Row r's selection box starts rowPitch * r + the scroll below the first row's.
    static constexpr float rowPitch = 36.f;
    static constexpr float firstBoxTop = 367.f;
    [[nodiscard]] static float boxTop(std::size_t row, std::int32_t scroll) {
        return firstBoxTop + static_cast<float>(static_cast<double>(row) * rowPitch + scroll);
    }
    // The next listing re-reads the folder that is shown (after a save): its rows appear at once.
    bool showNextListingAtOnce = false;
    // The folder being read, if any.
    FolderListing listing;
    // The last request took longer than listing.wait; one line says so in place of the rows.
    bool notAnswering = false;
    sf::Text notAnsweringText;

private:
    // Rows [first, last) whose selection box may meet the viewport; each still gets the exact
    // hit test.
    struct RowRange {
        std::size_t first = 0, last = 0;
    };
    [[nodiscard]] RowRange candidateRows(std::int32_t scroll) const;
    void placeRow(std::size_t row, std::int32_t scroll);
    void appendEntry(ListedRow& row, const IconSet& icons);
    void clearRows(std::int32_t& entryCount);
    // The two halves of refresh: the rows of a listing that has arrived (or the note that it is
    // overdue), and a new listing when one is requested.
    void takeArrived(const Frame& frame, BrowserState& browser, const IconSet& icons, StatusLine& status);
    void startRequested(const Frame& frame, BrowserState& browser, StatusLine& status,
                        const std::shared_ptr<DirectoryLister>& lister);
    // Puts the rows of an arrived listing in place of the list's.
    void show(ListedFolder& folder, BrowserState& browser, const IconSet& icons, StatusLine& status);

    // What the pending request was asked with: given back when it fails, so it is tried again.
    struct Request {
        bool pathChanged = false;
        bool reloadListing = false;
        bool atOnce = false;
        bool overdue = false;
    };

    const TimeSource* time;
    ShellLauncher* shell;
    const FallbackFonts* fallbacks;
    bool appearAtOnce = false;
    // The folder and reason of the last failed listing reported: a request that keeps failing
    // for the same reason is reported once.
    std::string reportedFailure;
    Request request;
};
