#pragma once
// What the panels ask of the App in one frame: they fill this during the event and update passes
// and never act on another panel themselves; the App carries it out at one point (App::update
// says where), so no effect depends on which panel ran first.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/EntryKind.h"

struct Requests {
    // A pop-up over the content area, opened from the tool bar's icons.
    enum class PopUp : std::uint8_t { none, options, exportText };
    // How the shown folder is to be read again; of two requests the stronger holds.
    enum class Listing : std::uint8_t { keep, reloadInPlace, reload };

    // The open document is written.
    bool save = false;
    // Save As: the open document is written as a new document at this path, and is that one from
    // then on (the App tells the tool bar's form how it went).
    std::optional<std::string> saveAs;
    // The vault locks.
    bool lock = false;
    // The drive list is scanned again.
    bool rescanDrives = false;
    // The editor closes (its document is already closed: deleted).
    bool closeEditor = false;
    // Keeping the rows and scroll position (after a save), or from the top (a file created,
    // deleted or exported).
    Listing listing = Listing::keep;
    PopUp open = PopUp::none;
    // A listed document or table opens in the editor (after the unsaved-changes question): its
    // full path, the row's name (the editor's title) and the row's kind.
    struct OpenDocument {
        std::string path;
        std::string name;
        EntryKind kind = EntryKind::Text;
    };
    std::optional<OpenDocument> openDocument;
    // A file that is a program by its execute bit alone starts once the user says so (the App
    // asks): the folder it was listed in and its name.
    struct StartProgram {
        std::string directory;
        std::string name;
    };
    std::optional<StartProgram> startProgram;

    void reloadListing(Listing how) {
        if (static_cast<std::uint8_t>(how) > static_cast<std::uint8_t>(listing)) listing = how;
    }
};
