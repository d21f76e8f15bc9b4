#include "platform/DurableFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "platform/DurableFileSystem.h"

namespace DurableFile {
namespace {

// "." + name + "." + six random characters must stay within a file name's 255 bytes.
constexpr std::size_t longestNamePart = 255 - 8;
constexpr std::size_t randomPart = 6;

// The temporary names of target's files start with this, then the random part.
std::string temporaryStem(const std::string& target) {
    return "." + System::nameOf(target).substr(0, longestNamePart) + ".";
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

// Flushes fd on a helper thread while check reads the staged file back on this one: the flush
// waits for the disk, the check needs the processor. The helper is joined before this returns.
// Without a thread the two run one after the other. A failed flush is reported before a failed
// check, with errno as the flush left it.
bool flushAndCheck(DurableIo& io, int fd, const std::string& created, const StagedCheck& check,
                   const std::string& target, std::string& error) {
    int flushed = 0;
    int flushError = 0;
    const auto flush = [&io, fd, &flushed, &flushError] {
        flushed = io.flush(fd);
        flushError = errno;
    };
    std::thread flusher;
    if (check) {
        try {
            flusher = std::thread(flush);
        } catch (const std::system_error&) {
            flush();
        }
    } else {
        flush();
    }
    std::string checkError;
    const bool checked = !check || check(created, checkError);
    if (flusher.joinable()) flusher.join();
    if (flushed != 0) {
        error = reason("cannot flush", target, flushError);
        errno = flushError;
        return false;
    }
    if (!checked) {
        error = checkError;
        errno = EIO;
        return false;
    }
    return true;
}

Placement afterMove(const std::string& target, std::string& error, DurableIo& io) {
    if (io.flushFolder(System::folderOf(target)) == 0) return Placement::placed;
    error = target + " is in place, but its folder can't be flushed to the disk: " + std::strerror(errno);
    return Placement::placedUnflushed;
}

}  // namespace

std::string reason(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

bool isTemporaryNameOf(const std::string& name, const std::string& target) {
    const std::string stem = temporaryStem(target);
    if (name.size() != stem.size() + randomPart || name.compare(0, stem.size(), stem) != 0) return false;
    return std::all_of(name.end() - randomPart, name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

bool stage(const std::string& target, const std::string& content, std::string& tempPath, std::string& error,
           DurableIo& io) {
    return stage(target, content, StagedCheck(), tempPath, error, io);
}

bool stage(const std::string& target, const std::string& content, const StagedCheck& check, std::string& tempPath,
           std::string& error, DurableIo& io) {
    tempPath.clear();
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

    const bool written = writeAll(io, fd, content);
    if (!written) error = reason("cannot write", target, errno);
    if (written && flushAndCheck(io, fd, created, check, target, error)) {
        if (io.close(fd) == 0) {
            tempPath = created;
            return true;
        }
        // The descriptor is gone either way; closing it again could close another file's.
        error = reason("cannot close", target, errno);
        static_cast<void>(io.remove(created));
        return false;
    }
    const int failure = errno;
    static_cast<void>(io.close(fd));
    static_cast<void>(io.remove(created));
    errno = failure;
    return false;
}

Placement replace(const std::string& tempPath, const std::string& target, std::string& error, DurableIo& io) {
    const std::string place = System::placeOf(target);
    if (io.rename(tempPath, place) != 0) {
        error = reason("cannot replace", target, errno);
        return Placement::failed;
    }
    return afterMove(place, error, io);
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
