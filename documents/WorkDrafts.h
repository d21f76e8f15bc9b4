#pragma once
// The App's side of the encrypted drafts: when the open document's unsaved edits are drafted
// (shortly after typing, and at every lock), when the draft goes (a save, a discard, the text
// typed back to what was saved), and what comes back (the newest draft at an unlock that has no
// sealed work, a document's own draft when it is opened).
#include <cstdint>
#include <string>

#include <SFML/System/Time.hpp>

#include "documents/DraftStore.h"

struct DocumentState;
struct Services;
struct Session;
class StatusLine;

class WorkDrafts {
public:
    explicit WorkDrafts(const Services& services) : store(services) {}

    // Every unlocked frame, after the editor: an edit starts the draft's delay; a due draft is
    // handed to the store's helper; a text that reads as the saved one again needs none.
    void follow(const Session& session, const DocumentState& document, bool editorOpen, sf::Time now);
    // The document's edits are in its file now, or were given up: its draft goes, and every draft
    // of it until now stops standing (documents/DraftRecord.h).
    void drop(const Session& session, const std::string& documentPath);
    // The document's file was deleted: its draft goes too, whether this session wrote it or an
    // earlier one, so a new file of that name never opens with the deleted text.
    void forget(const Session& session, const std::string& documentPath);
    // At a lock, while the key is still there: unsaved edits are written before it goes.
    void atLock(const Session& session, const DocumentState& document, bool editorOpen);
    // At an unlock with no work sealed in memory (the vault was ended while it held edits): the
    // newest draft opens in the editor, marked unsaved.
    void restoreNewest(const Session& session, DocumentState& document, bool& editorOpen, StatusLine& status);
    // Right after document opened from its file: its draft's text replaces it, marked unsaved.
    // True when a draft was restored.
    bool restoreFor(const Session& session, DocumentState& document, StatusLine& status);
    // Problems of the store's helper, on the status line once each.
    void report(StatusLine& status);

    DraftStore store;
    DraftSchedule schedule;

private:
    void takeIn(const Seal::Work& work, DocumentState& document, StatusLine& status);

    std::uint64_t seenEdits = 0;
    // A draft of the open document may be on disk (written, or handed to the helper).
    bool drafted = false;
};
