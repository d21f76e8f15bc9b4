#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <SFML/Graphics.hpp>

#include "ui/FallbackText.h"
#include "browser/FolderListing.h"
#include "browser/Listing.h"
#include "platform/DirectoryLister.h"
#include "platform/SecretBytes.h"
#include "platform/ShellLauncher.h"
#include "platform/TimeSource.h"

struct BrowserState;
struct DocumentState;
struct Frame;
struct Requests;
class Keystrokes;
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
    // A form or pop-up over the browser takes the keys (New File, delete, options, export).
    bool keysElsewhere = false;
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
    // checks that. A press on the list or its bar gives it the keyboard (browser.keyboardFocus);
    // while it has the keyboard it reads keys: Up, Down, Page Up, Page Down, Home and End move
    // the selection and keep it in view, Enter acts on the selected row as a click does,
    // Backspace acts on the ".." row, and typed text selects the first row whose name starts
    // with what was typed within a second of the last character.
    void update(const Frame& frame, BrowserState& browser, const OpenTargets& targets, const IconSet& icons,
                const std::shared_ptr<DirectoryLister>& lister, const Keystrokes& keys);
    // A wheel notch (1 up, -1 down) over the list or its bar moves the rows by wheelRows, between
    // the first row at the top and the last at the bottom.
    void scroll(const Frame& frame, std::int32_t notch, std::int32_t& fileScroll) const;
    void draw(const Frame& frame, std::int32_t fileScroll);
    // Rows in view are still appearing one by one after a listing or an accepted click.
    [[nodiscard]] bool rowsAppearing(std::int32_t scroll) const;

    // Whole rows the list shows at its present height (at least one).
    [[nodiscard]] std::size_t visibleRows() const;
    // Rows one wheel notch moves: a third of those shown, at least one.
    [[nodiscard]] static std::size_t wheelRows(std::size_t visible) { return std::max<std::size_t>(1, visible / 3); }
    // The row at the top of the view for a scroll offset.
    [[nodiscard]] static std::size_t topRow(std::int32_t scroll) {
        return scroll >= 0 ? 0 : static_cast<std::size_t>((-static_cast<std::int64_t>(scroll)) / scrollPitch);
    }
    // The scroll bar is there while the rows don't fit.
    [[nodiscard]] bool barShown() const { return entries.size() > visibleRows(); }
    // The bar's thumb follows the pointer while the press that grabbed it lasts.
    [[nodiscard]] bool barDragged() const { return draggingThumb; }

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
    // The row the keys act on, drawn highlighted; none after a new listing until a key or a click
    // chooses one.
    std::optional<std::size_t> selected;
    // The bar at the list's right edge: its track (a press there pages toward it) and its thumb.
    sf::RectangleShape scrollTrack;
    sf::RectangleShape scrollThumb;
    static constexpr float barWidth = 6.f;
    static constexpr float barLeft = 269.f;

private:
    // Rows [first, last) whose selection box may meet the viewport; each still gets the exact
    // hit test.
    struct RowRange {
        std::size_t first = 0, last = 0;
    };
    [[nodiscard]] RowRange candidateRows(std::int32_t scroll) const;
    void placeRow(std::size_t row, std::int32_t scroll);
    // The viewport, counter and bar at the window's height.
    void layOut(const Frame& frame, std::int32_t scroll);
    // A press on the bar or a drag of its thumb; true when this frame's press was on the bar.
    bool updateBar(const Frame& frame, std::int32_t& fileScroll, bool asking);
    // What a click on row does; true when the rows changed under the caller (stop looking at them).
    bool actOn(std::size_t row, BrowserState& browser, const OpenTargets& targets);
    void takeKeys(const Frame& frame, BrowserState& browser, const OpenTargets& targets, const Keystrokes& keys);
    // Selects the first row whose name starts with the text typed lately; the same letter again
    // and again steps through the rows it starts.
    void typeAhead(std::string_view text, sf::Time now, std::int32_t& fileScroll);
    void select(std::size_t row, std::int32_t& fileScroll);
    // Puts row top at the top of the view, as far as the rows reach.
    void setTop(std::size_t top, std::int32_t& fileScroll) const;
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
    // Typed names are the user's typing: kept wiped like every other typed text.
    SecretBytes typedPrefix;
    sf::Time lastTyped;
    bool typedBefore = false;
    // After Backspace: the folder left, selected when its parent's listing shows it.
    struct SelectAfter {
        std::string path, name;
    };
    SelectAfter selectAfter;
    bool draggingThumb = false;
    float thumbGrab = 0.f;
    // Whether the list had the keyboard in the last update: the selection is drawn brighter.
    bool keyboardFocused = false;
    sf::RectangleShape selectionMark;
};
