#pragma once
#include <cstddef>
#include <functional>
#include <cstdint>
#include <string>

#include "platform/DurableIo.h"
#include "platform/FileIdentity.h"

// Replacing a whole file so that it ends up either completely new or untouched: the content goes
// to a temporary file in the target's folder first and only a finished, flushed file is moved
// into place. Failures come back as a line of text naming the file and the reason. Every step
// goes through io, the system's calls unless a test passes its own.
namespace DurableFile {

// "<what> <path>: <the system's text for error>", the form of every failure a durable write or
// read reports, and of the drafts' own file failures.
[[nodiscard]] std::string reason(const std::string& what, const std::string& path, int error);

// Creates a temporary file beside target, writes content and flushes it to the disk. The
// temporary file's name is hidden and ends in six random characters (".notes.txt.a1B2c3"), so no
// listing takes it for a document. Temporary files of the same target that an interrupted
// earlier write left behind are removed first. An existing target's read and write permission
// bits are carried over. On failure nothing is left behind.
[[nodiscard]] bool stage(const std::string& target, const std::string& content, std::string& tempPath,
                         std::string& error, DurableIo& io = systemDurableIo());

// Reads a staged file back by its path and says whether it holds what was meant; otherwise why
// not, in error.
using StagedCheck = std::function<bool(const std::string& stagedPath, std::string& error)>;
// As stage, but the file must also pass check before it is kept. The check runs while the file's
// flush waits for the disk, so it adds no time of its own; it reads what the system gives back
// for the file, as it would after the flush.
[[nodiscard]] bool stage(const std::string& target, const std::string& content, const StagedCheck& check,
                         std::string& tempPath, std::string& error, DurableIo& io = systemDurableIo());

// A temporary file made beside its target and open for writing, before its content exists:
// a caller can create it while it still makes the content.
struct StagedFile {
    std::string path;
    int fd = -1;
};
// The first half of stage: removes target's stale temporaries and creates its new one, with
// target's permission bits. On failure nothing is left behind.
[[nodiscard]] bool createStaged(const std::string& target, StagedFile& staged, std::string& error,
                                DurableIo& io = systemDurableIo());
// The second half: writes content to a created staged file, flushes and checks it (check may be
// empty). The staged file is handed over either way: on success it waits under tempPath to be
// placed; on failure it is gone.
[[nodiscard]] bool fillStaged(StagedFile& staged, const std::string& target, const std::string& content,
                              const StagedCheck& check, std::string& tempPath, std::string& error,
                              DurableIo& io = systemDurableIo());
// Closes and removes a created staged file that will not be filled.
void dropStaged(StagedFile& staged, DurableIo& io = systemDurableIo());

enum class Placement {
    placed,
    // Moved into place, but the folder could not be flushed: the new content shows, yet may not
    // survive a power failure. error says why.
    placedUnflushed,
    targetExists,
    failed,
};

// Renames the staged file over target, replacing what is there, and flushes the folder. Never
// gives targetExists.
[[nodiscard]] Placement replace(const std::string& tempPath, const std::string& target, std::string& error,
                                DurableIo& io = systemDurableIo());

// Moves the staged file to target only while no file of that name exists; the test and the move
// are one step, so a file that appears in between is never replaced.
[[nodiscard]] Placement placeNew(const std::string& tempPath, const std::string& target, std::string& error,
                                 DurableIo& io = systemDurableIo());

// Removes a staged file that was not moved into place.
void discard(const std::string& tempPath, DurableIo& io = systemDurableIo());

// Restores what an interrupted replacement left aside (restoreInterrupted), stages content and
// moves it over target; on failure nothing new is left behind, except that a file moved into
// place whose folder could not be flushed stays (false, with the reason).
[[nodiscard]] bool write(const std::string& target, const std::string& content, std::string& error,
                         DurableIo& io = systemDurableIo());

// Whether name (without its folder) is one of the temporary names stage gives target's files.
[[nodiscard]] bool isTemporaryNameOf(const std::string& name, const std::string& target);

// Where a replacement that moves the replaced file aside first (Windows) keeps it until the new
// one is in place: target's folder, a hidden name ending in six X's to be made random
// (".notes.txt.~XXXXXX"). Never one of the temporary names, so no cleanup of a later write
// takes it for a leftover.
[[nodiscard]] std::string backupTemplate(const std::string& target);
// Whether name (without its folder) is one of target's backup names.
[[nodiscard]] bool isBackupNameOf(const std::string& name, const std::string& target);

enum class Recovery { none, restored, failed };
// Run before a save touches target: when an interrupted replacement left target's old text
// under a backup name and target itself is missing, the backup is moved back (never over a file
// that appeared in between). A backup beside an existing target holds older text and is removed.
// restored: note names what came back, for the user; failed: note says why it could not.
[[nodiscard]] Recovery restoreInterrupted(const std::string& target, std::string& note,
                                          DurableIo& io = systemDurableIo());

// restoreInterrupted for a file about to be read at start-up (the login record, the stage and
// the preferences): what it restores, or can't, is one line on standard error.
void restoreBeforeRead(const std::string& target, DurableIo& io = systemDurableIo());

// A document's file as it was opened: its folder, held open, the file's name in it and the
// file's identity. A link opened on purpose is followed once, when the file is held: the file it
// led to is what is kept, and its folder. A save through it writes that name in that folder only
// (path() names it through the held folder itself on Linux, whatever becomes of the folder's
// path; on Windows by the folder's path, which nameHolds checks still leads to the held folder)
// and only while the name still holds that file, or the one the last save put there; no step of
// the write follows the name when it has become a link. Owned by one document; moved, never
// copied.
class HeldFile {
public:
    HeldFile() = default;
    ~HeldFile() { release(); }
    HeldFile(HeldFile&& other) noexcept { take(other); }
    HeldFile& operator=(HeldFile&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    [[nodiscard]] bool held() const { return folder != noFolder; }
    // The name in the held folder, for the durable write's steps: they act in that folder.
    [[nodiscard]] std::string path() const;
    // Another name in the same folder (a table's document beside it), the same way.
    [[nodiscard]] std::string pathOf(const std::string& otherName) const;
    // text with path()'s folder part written as the folder's path, for the user.
    [[nodiscard]] std::string shown(const std::string& text) const;
    // Closes the folder and forgets the file, its names wiped.
    void release();
    // Wipes the names, keeping the folder and what identifies the file: a locked vault keeps no
    // path in memory. rehold gives them back.
    void forgetNames();

    static constexpr std::intptr_t noFolder = -1;
    std::intptr_t folder = noFolder;  // a descriptor on Linux, a HANDLE on Windows
    std::string folderPath;           // where the folder was when it was held
    std::string name;
    // The path the document names it by: a save under another path holds that one anew.
    std::string openedAs;
    // Held through a link, which may name another folder and file.
    bool viaLink = false;
    // Its name could not be found again after forgetNames: a save through it refuses.
    bool lost = false;
    // Whether the name held a file when it was held, or since the last save: a name that held
    // none may be given one by a save, never replaced.
    bool known = false;
    FileIdentity identity;

private:
    void take(HeldFile& other);
};

enum class Hold { held, missing, notRegular, failed };
// Holds the folder of the file path leads to (a link is followed, now) and records the file's
// identity. missing: nothing is at path; the folder is held and the name kept, with no identity.
// notRegular and failed hold nothing; error says why.
[[nodiscard]] Hold hold(const std::string& path, HeldFile& out, std::string& error);

// Gives a file whose names were forgotten its names back from path, the document's path: those
// path leads to now, where they are the held folder's; otherwise the file is lost. Whether the
// name still holds the file is left to nameHolds, at the save.
void rehold(const std::string& path, HeldFile& file);

enum class NameHolds {
    same,     // the file that was held (or the last save's)
    missing,  // nothing
    link,     // a link, which the name did not hold when it was held
    other,    // another file, or the folder itself is no longer where it was
    failed,   // the system did not say: error says why
};
// What the held name holds now. Never follows a link.
[[nodiscard]] NameHolds nameHolds(const HeldFile& file, std::string& error);
// Records what the name holds now as the held file (after a save put a new file there). False
// when it holds no regular file.
[[nodiscard]] bool rememberCurrent(HeldFile& file);

enum class ReadResult { read, missing, notRegular, tooLarge, failed };
// Reads a regular file whole (a link is followed to its file), never more than maxBytes + 1
// bytes of it. Anything else that can carry a name (a FIFO, a socket, a device, a folder) is
// refused without being read, so it can neither block the caller nor fill its memory. On any
// result but read, content is left empty and error says why.
[[nodiscard]] ReadResult readRegular(const std::string& path, std::size_t maxBytes, std::string& content,
                                     std::string& error);

}  // namespace DurableFile
