#pragma once
// Encrypted drafts of unsaved edits. While a document has edits no save holds, the vault keeps its
// work sealed (crypto/Seal.h, under the session's seal key) in src/Saves/drafts, one file per
// document named by the SHA-256 of its path, so a crash, a kill or a power cut loses at most the
// last moments of typing and nothing readable reaches the disk. Saving or discarding removes the
// draft; the next unlock, or opening the document, brings it back.
//
// Every write, removal and read runs on the store's one helper thread, in the order asked, through
// the durable-write seam. The caller's thread only copies the text into memory the helper owns, or
// waits a bounded time for a read or for a lock's write. Problems are written once on standard
// error and queued for the App to show (takeReport): once when they start or change, never once
// per frame. A draft that does not open under the key is never deleted or overwritten: it stays,
// under its own name or moved aside to "<hash>.kept-<n>.draft", and is reported once.
//
// A draft names the file it was made for by its identity (platform/FileIdentity.h), taken on the
// helper as it is written, and comes back only while that file, or no file, is at its path: a
// document deleted and made again, or replaced by another program, never gets an old draft's
// text. A draft written before identities were recorded comes back only into a file no newer than
// itself. Drafts that do not come back for this are kept and reported once.
//
// Nor does a draft ever come back over a later save: every removal (a save, a discard) counts in
// the draft record, and each draft seals where the count stood (documents/DraftRecord.h). A copy
// of a draft from before its document's last save, put back into the folder, is never restored;
// it is removed and reported once. A draft the record can't vouch for (the record is damaged,
// gone, another one, or older than the draft) is kept, reported once, and not restored.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <SFML/System/Time.hpp>

#include "crypto/Seal.h"
#include "platform/SecretBytes.h"
#include "documents/EditorView.h"
#include "documents/OpenDocument.h"
#include "platform/DurableIo.h"

struct Services;

// The editor's work as the frame's thread holds it; the store copies what it needs at once.
struct DraftSource {
    std::string_view text;
    std::string_view path;
    std::string_view title;
    bool editorOpen = true;
    // Kept with the text, so it comes back as it was: shown only, opened as a table, the place.
    bool readOnly = false;
    EntryKind kind = EntryKind::Text;
    EditorView view{};
};

// The editor's place as a seal keeps it, and back: inside the sealed text, at a character's first
// byte. A seal that recorded no place gives the text's start.
[[nodiscard]] Seal::Work::Place sealablePlace(const EditorView& view);
[[nodiscard]] EditorView placeOf(const Seal::Work& work);

class DraftStore {
public:
    static constexpr const char* defaultFolder = "src/Saves/drafts";
    static constexpr const char* suffix = ".draft";
    // The draft record (documents/DraftRecord.h) is the folder's path with this after it:
    // src/Saves/drafts.record, beside the login record.
    static constexpr const char* recordSuffix = ".record";
    // Room for the path and the title together; a document with longer names gets no draft.
    static constexpr std::size_t nameRoom = 64 * 1024;
    // The largest draft file: the sealed form of the longest text the editor holds, with the
    // longest names. A larger file is no draft of this vault and is not read.
    static constexpr std::size_t originBytes = 16;
    static constexpr std::size_t placeBytes = 3 * 8;
    static constexpr std::size_t fileLimit = 4 + Seal::nonceBytes + Seal::tagBytes + 1 + 12 + nameRoom + originBytes +
                                             placeBytes + EditorBuffer::capacity;
    // How long a read, or a lock's write, waits for the helper.
    static constexpr std::chrono::milliseconds waitLimit{5000};

    enum class Found {
        draft,     // work holds the draft
        none,      // there is none
        unusable,  // there is one (or several), but it does not open: whyNot says why; it is kept
    };

    // Drafts go to folder (made on the first write, open to this user only), through services'
    // durable io; the drafts folder is read with its lister and nonces come from its random
    // source, which the helper draws from while the store lives (so it must take calls from
    // another thread). The services' io must outlive the store.
    explicit DraftStore(const Services& services, std::string folder = defaultFolder);
    // Finishes what is queued, waiting at most waitLimit; a helper stuck on the disk is left to end
    // on its own, with what it owns.
    ~DraftStore();
    DraftStore(const DraftStore&) = delete;
    DraftStore& operator=(const DraftStore&) = delete;

    // While editing: copies the key and the work into the helper's request for that document,
    // replacing one the helper has not begun (only the latest text matters), and returns. The
    // helper seals and writes it.
    void writeLater(const SecretBytes& key, const DraftSource& work);
    // At a lock: the same, then waits until it is on disk, at most waitLimit, so the key can be
    // wiped after. False, saying why in error, when it is not; the failure is reported as well.
    [[nodiscard]] bool writeNow(const SecretBytes& key, const DraftSource& work, std::string& error);
    // After a save or a discard, after anything queued for the document: the removal is counted
    // in the draft record, so no earlier draft of it comes back, and its draft goes. A draft there
    // that does not open under key is moved aside and kept instead.
    void remove(const SecretBytes& key, std::string_view documentPath);

    // Opening a document: its draft, when it has one that opens under key, names that path and was
    // made for the file there now.
    // Runs after everything queued, waiting at most waitLimit.
    [[nodiscard]] Found load(std::string_view documentPath, const SecretBytes& key, Seal::Work& work,
                             std::string& whyNot);
    // At unlock: the most recently written draft that opens under key and was made for the file
    // at its path, or whose file is gone. Drafts that do not are passed over (reported once each)
    // and kept.
    [[nodiscard]] Found mostRecent(const SecretBytes& key, Seal::Work& work, std::string& whyNot);

    // Waits until everything queued is done; false when wait ran out first.
    [[nodiscard]] bool settle(std::chrono::milliseconds wait = waitLimit);
    // The next problem not yet shown, oldest first; false when there is none. For the status line.
    [[nodiscard]] bool takeReport(std::string& message);

    // "<64 lowercase hex digits of SHA-256(path)>.draft": the draft's name, which says nothing of
    // the document's.
    [[nodiscard]] static std::string fileNameOf(std::string_view documentPath);
    [[nodiscard]] const std::string& folder() const { return folderPath; }
    [[nodiscard]] std::string recordPath() const { return folderPath + recordSuffix; }

    struct Shared;

private:
    std::string folderPath;
    std::shared_ptr<Shared> shared;
};

// When the open document's next draft is due. The first edit that no draft holds starts the
// wait; the draft is due delay after it, so during steady typing a draft goes out every delay,
// and every edit is on disk at most 2 s after it was made: delay leaves the helper the rest of
// those 2 s to seal and write a megabyte on a busy disk.
class DraftSchedule {
public:
    static inline const sf::Time delay = sf::milliseconds(1500);

    // An edit made at `at` (a TimeSource time).
    void edited(sf::Time at);
    // A draft of the text as it is now was asked for: nothing waits until the next edit.
    void drafted() { waiting = false; }
    // Saved or discarded: nothing to draft.
    void clear() { waiting = false; }
    [[nodiscard]] bool pending() const { return waiting; }
    [[nodiscard]] bool due(sf::Time now) const { return waiting && now >= dueAt; }
    // When the pending draft is due, for the frame pacer to wake then; meaningful while pending.
    [[nodiscard]] sf::Time deadline() const { return dueAt; }

private:
    bool waiting = false;
    sf::Time dueAt;
};
