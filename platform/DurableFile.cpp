#include "platform/DurableFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "platform/DurableFileSystem.h"
#include "platform/DiagnosticText.h"
#include "platform/SecureMemory.h"

namespace DurableFile {
namespace {

// "." + name + "." + six random characters must stay within a file name's 255 units; a backup
// name has one character more.
constexpr std::size_t longestNamePart = 255 - 8;
constexpr std::size_t randomPart = 6;
// At most this many backups are dealt with in one save.
constexpr int backupsPerSave = 16;

// The temporary names of target's files start with this, then the random part.
std::string temporaryStem(const std::string& target) {
    return "." + System::namePrefix(System::nameOf(target), longestNamePart) + ".";
}

// The backup names of target start with this, then the random part. The "~" keeps them out of
// the temporary names: those have nothing but the random part after their stem's last dot.
std::string backupStem(const std::string& target) {
    return "." + System::namePrefix(System::nameOf(target), longestNamePart - 1) + ".~";
}

bool isRandomPart(const std::string& name, const std::string& stem) {
    if (name.size() != stem.size() + randomPart || name.compare(0, stem.size(), stem) != 0) return false;
    return std::all_of(name.end() - randomPart, name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

bool writeAll(DurableIo& io, int fd, const std::string& content) {
    std::size_t written = 0;
    while (written < content.size()) {
        const long n = io.write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A regular file never takes nothing; looping on it would never end.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads the staged file back on a helper thread while the caller flushes it: the flush waits for
// the disk, the check needs the processor. The thread starts before the write, so its start-up
// costs no time of the save's, and waits until the write is done. It is joined before the result
// is taken, and at the latest when this goes away. Without a thread the check runs when its
// result is asked for.
class CheckBesideFlush {
public:
    CheckBesideFlush(const StagedCheck& check, const std::string& path, ThreadStarter& threads)
        : check(check), path(path) {
        if (!check) return;
        worker = std::make_unique<Beside>(threads, [this] {
            if (writeDoneSeen.get()) checked = this->check(this->path, why);
        });
    }
    ~CheckBesideFlush() { stop(); }
    CheckBesideFlush(const CheckBesideFlush&) = delete;
    CheckBesideFlush& operator=(const CheckBesideFlush&) = delete;

    // The whole content is written: the check may read the file.
    void written() {
        told = true;
        writeDone.set_value(true);
    }
    // Waits for a check under way, or calls it off before it starts.
    void stop() {
        if (!told) {
            told = true;
            writeDone.set_value(false);
        }
        worker.reset();
    }
    // Whether the file passed; otherwise why not.
    bool result(std::string& error) {
        if (worker) worker->wait();
        if (!checked) error = why;
        return checked;
    }

private:
    const StagedCheck& check;
    const std::string& path;
    std::promise<bool> writeDone;
    std::future<bool> writeDoneSeen = writeDone.get_future();
    bool told = false;
    bool checked = true;
    std::string why;
    std::unique_ptr<Beside> worker;
};

Placement afterMove(const std::string& target, std::string& error, DurableIo& io) {
    if (io.flushFolder(System::folderOf(target)) == 0) return Placement::placed;
    error = target + " is in place, but its folder can't be flushed to the disk: " + std::strerror(errno);
    return Placement::placedUnflushed;
}

}  // namespace

void HeldFile::take(HeldFile& other) {
    folder = other.folder;
    folderPath = std::move(other.folderPath);
    name = std::move(other.name);
    openedAs = std::move(other.openedAs);
    viaLink = other.viaLink;
    lost = other.lost;
    known = other.known;
    identity = other.identity;
    other.folder = noFolder;
    other.forgetNames();
    other.viaLink = other.lost = other.known = false;
    other.identity = FileIdentity{};
}

void HeldFile::forgetNames() {
    for (std::string* text : {&folderPath, &name, &openedAs}) {
        SecureMemory::wipe(text->data(), text->size());
        text->clear();
    }
}

void HeldFile::release() {
    if (held()) System::releaseFolder(folder);
    folder = noFolder;
    forgetNames();
    viaLink = lost = known = false;
    identity = FileIdentity{};
}

std::string reason(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

bool isTemporaryNameOf(const std::string& name, const std::string& target) {
    return isRandomPart(name, temporaryStem(target));
}

std::string backupTemplate(const std::string& target) {
    const std::string folder = target.substr(0, target.size() - System::nameOf(target).size());
    return folder + backupStem(target) + std::string(randomPart, 'X');
}

bool isBackupNameOf(const std::string& name, const std::string& target) {
    return isRandomPart(name, backupStem(target));
}

Recovery restoreInterrupted(const std::string& target, std::string& note, DurableIo& io) {
    const std::string place = System::placeOf(target);
    Recovery recovery = Recovery::none;
    for (int i = 0; i < backupsPerSave; ++i) {
        const std::string backup = System::findBackup(place);
        if (backup.empty()) break;
        // Moved back only while the document's name is free: the test and the move are one step.
        if (io.renameNoReplace(backup, place) == 0) {
            static_cast<void>(io.flushFolder(System::folderOf(place)));
            note = "Restored " + System::nameOf(target) + " from the copy an interrupted save left";
            recovery = Recovery::restored;
            continue;
        }
        if (errno != EEXIST) {
            note = reason("cannot restore the copy an interrupted save left of", target, errno);
            return Recovery::failed;
        }
        // The document is there, so the backup holds older text.
        if (io.remove(backup) != 0) break;
    }
    return recovery;
}

void restoreBeforeRead(const std::string& target, DurableIo& io) {
    std::string note;
    // Read as it is, a file whose replacement was cut short would look missing: the vault would
    // offer set-up over a record that still exists under its backup name.
    if (restoreInterrupted(target, note, io) != Recovery::none) DiagnosticText::writeLine(std::cerr, note);
}

bool stage(const std::string& target, const std::string& content, std::string& tempPath, std::string& error,
           DurableIo& io) {
    return stage(target, content, StagedCheck(), tempPath, error, io);
}

bool stage(const std::string& target, const std::string& content, const StagedCheck& check, std::string& tempPath,
           std::string& error, DurableIo& io) {
    tempPath.clear();
    StagedFile staged;
    if (!createStaged(target, staged, error, io)) return false;
    return fillStaged(staged, target, content, check, tempPath, error, io);
}

bool createStaged(const std::string& target, StagedFile& staged, std::string& error, DurableIo& io) {
    const std::string place = System::placeOf(target);
    System::removeStaleTemporaries(place, io);
    const std::string folder = place.substr(0, place.size() - System::nameOf(place).size());
    std::string created = folder + temporaryStem(place) + std::string(randomPart, 'X');

    const int fd = io.createTemporary(created);
    if (fd < 0) {
        error = reason("cannot create a temporary file for", target, errno);
        return false;
    }
    // Read and write bits only: a temporary file left by a crash must never pass for a program.
    System::keepPermissions(place, fd, io);
    staged.path = created;
    staged.fd = fd;
    return true;
}

bool fillStaged(StagedFile& staged, const std::string& target, const std::string& content, const StagedCheck& check,
                std::string& tempPath, std::string& error, DurableIo& io) {
    tempPath.clear();
    const int fd = staged.fd;
    const std::string created = staged.path;
    staged = StagedFile();

    CheckBesideFlush readBack(check, created, *io.threads);
    const bool written = writeAll(io, fd, content);
    bool flushed = false;
    if (!written) {
        error = reason("cannot write", target, errno);
    } else {
        readBack.written();
        flushed = io.flush(fd) == 0;
        if (!flushed) error = reason("cannot flush", target, errno);
    }
    const int stepError = errno;
    // A failed flush is reported rather than the check it may have spoiled.
    if (flushed && readBack.result(error)) {
        if (io.close(fd) == 0) {
            tempPath = created;
            return true;
        }
        // The descriptor is gone either way; closing it again could close another file's.
        error = reason("cannot close", target, errno);
        static_cast<void>(io.remove(created));
        return false;
    }
    const int failure = written && flushed ? EIO : stepError;
    readBack.stop();
    static_cast<void>(io.close(fd));
    static_cast<void>(io.remove(created));
    errno = failure;
    return false;
}

void dropStaged(StagedFile& staged, DurableIo& io) {
    if (staged.fd < 0) return;
    static_cast<void>(io.close(staged.fd));
    static_cast<void>(io.remove(staged.path));
    staged = StagedFile();
}

Placement replace(const std::string& tempPath, const std::string& target, std::string& error, DurableIo& io) {
    const std::string place = System::placeOf(target);
    // The replaced file's space is freed once the new file is in place and flushed.
    const int held = io.holdReplaced(place);
    if (io.rename(tempPath, place) != 0) {
        error = reason("cannot replace", target, errno);
        io.letGo(held);
        return Placement::failed;
    }
    const Placement placement = afterMove(place, error, io);
    io.letGo(held);
    return placement;
}

Placement placeNew(const std::string& tempPath, const std::string& target, std::string& error, DurableIo& io) {
    if (io.renameNoReplace(tempPath, target) == 0) return afterMove(target, error, io);
    if (errno == EEXIST) return Placement::targetExists;
    error = reason("cannot create", target, errno);
    return Placement::failed;
}

void discard(const std::string& tempPath, DurableIo& io) {
    if (!tempPath.empty()) static_cast<void>(io.remove(tempPath));
}

bool write(const std::string& target, const std::string& content, std::string& error, DurableIo& io) {
    // A record or preference whose replacement was cut short comes back before it is written.
    std::string restored;
    static_cast<void>(restoreInterrupted(target, restored, io));
    std::string tempPath;
    if (!stage(target, content, tempPath, error, io)) return false;
    switch (replace(tempPath, target, error, io)) {
        case Placement::placed: return true;
        case Placement::placedUnflushed: return false;
        case Placement::targetExists:
        case Placement::failed: break;
    }
    discard(tempPath, io);
    return false;
}

}  // namespace DurableFile
