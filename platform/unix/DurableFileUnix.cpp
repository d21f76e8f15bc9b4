// The Linux steps of a durable write (file names, leftovers, permissions) and the reading of
// regular files, beside the shared write in platform/DurableFile.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/DurableFile.h"
#include "platform/DurableFileSystem.h"
#include "platform/SecureMemory.h"

namespace DurableFile {

namespace System {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path itself: a document holds the file a link leads to when it is opened (HeldFile).
std::string placeOf(const std::string& target) { return target; }

// Names are bytes here; a cut never leaves half a UTF-8 sequence behind.
std::string namePrefix(const std::string& name, std::size_t units) {
    if (name.size() <= units) return name;
    std::size_t end = units;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0u) == 0x80u) --end;
    return name.substr(0, end);
}

// Regular files only, and this user's: a backup is moved back into the document's place.
std::string findBackup(const std::string& target) {
    DIR* const listing = ::opendir(folderOf(target).c_str());
    if (listing == nullptr) return {};
    const std::string prefix = target.substr(0, target.size() - nameOf(target).size());
    std::string found;
    while (const dirent* entry = ::readdir(listing)) {
        if (!isBackupNameOf(entry->d_name, target)) continue;
        struct stat info {};
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        found = prefix + entry->d_name;
        break;
    }
    ::closedir(listing);
    return found;
}

// Only regular files of this user: another user's file or a FIFO of that name stays.
void removeStaleTemporaries(const std::string& target, DurableIo& io) {
    DIR* const listing = ::opendir(folderOf(target).c_str());
    if (listing == nullptr) return;
    const std::string prefix = target.substr(0, target.size() - nameOf(target).size());
    while (const dirent* found = ::readdir(listing)) {
        const std::string name = found->d_name;
        if (!isTemporaryNameOf(name, target)) continue;
        struct stat info {};
        if (::fstatat(::dirfd(listing), found->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        static_cast<void>(io.remove(prefix + name));
    }
    ::closedir(listing);
}

void keepPermissions(const std::string& target, int fd, DurableIo& io) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        static_cast<void>(io.setMode(fd, existing.st_mode & 0666));
    }
}

}  // namespace System

namespace {

// The held folder named through this process's descriptor table: the kernel resolves it to the
// very folder the descriptor holds, wherever that folder has gone, so every step of the durable
// write (its seam's included) acts in it. None of them follows the last name when it is a link:
// the temporary file is made exclusively, a rename and a removal take the name itself.
std::string throughFolder(std::intptr_t folder) { return "/proc/self/fd/" + std::to_string(folder); }

FileIdentity identityOf(const struct stat& info) {
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

std::string HeldFile::path() const { return pathOf(name); }

std::string HeldFile::pathOf(const std::string& otherName) const {
    return throughFolder(folder) + "/" + otherName;
}

std::string HeldFile::shown(const std::string& text) const {
    if (!held()) return text;
    const std::string through = throughFolder(folder);
    std::string out;
    std::size_t from = 0;
    for (std::size_t found = text.find(through); found != std::string::npos; found = text.find(through, from)) {
        const std::size_t end = found + through.size();
        // "/proc/self/fd/1" is no part of "/proc/self/fd/12".
        if (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            out.append(text, from, end - from);
            from = end;
            continue;
        }
        out.append(text, from, found - from);
        const bool root = folderPath == "/" && end < text.size() && text[end] == '/';
        out += root ? "" : folderPath;
        from = end;
    }
    out.append(text, from, std::string::npos);
    return out;
}

void System::releaseFolder(std::intptr_t folder) { ::close(static_cast<int>(folder)); }

void rehold(const std::string& path, HeldFile& file) {
    file.forgetNames();
    if (!file.held()) return;
    file.openedAs = path;
    std::string folderNow(4096, '\0');
    const ssize_t length = ::readlink(throughFolder(file.folder).c_str(), &folderNow[0], folderNow.size());
    folderNow.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    file.folderPath = folderNow;
    SecureMemory::wipe(folderNow.data(), folderNow.size());
    file.name = System::nameOf(path);
    file.lost = false;
    if (!file.viaLink) return;
    // Through a link, the name is the file's own, in the held folder, or nothing is known.
    struct stat heldFolder {}, atPath {};
    char* const resolved = ::realpath(path.c_str(), nullptr);
    const std::string real = resolved != nullptr ? resolved : "";
    std::free(resolved);
    const bool there = !real.empty() && ::fstat(static_cast<int>(file.folder), &heldFolder) == 0 &&
                       ::stat(System::folderOf(real).c_str(), &atPath) == 0 && atPath.st_dev == heldFolder.st_dev &&
                       atPath.st_ino == heldFolder.st_ino;
    if (there) {
        file.name = System::nameOf(real);
    } else {
        file.lost = true;
    }
}

Hold hold(const std::string& path, HeldFile& out, std::string& error) {
    out.release();
    std::string folderPath;
    std::string name;
    bool exists = false;
    if (char* const resolved = ::realpath(path.c_str(), nullptr)) {
        const std::string real = resolved;
        std::free(resolved);
        folderPath = System::folderOf(real);
        name = System::nameOf(real);
        exists = true;
    } else if (errno == ENOENT) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0) {
            error = path + " is a link that leads nowhere";
            return Hold::notRegular;
        }
        char* const folder = ::realpath(System::folderOf(path).c_str(), nullptr);
        if (folder == nullptr) {
            error = reason("cannot open the folder of", path, errno);
            return Hold::failed;
        }
        folderPath = folder;
        std::free(folder);
        name = System::nameOf(path);
    } else {
        error = reason("cannot open the folder of", path, errno);
        return Hold::failed;
    }
    // A path-only descriptor: it needs no right to read the folder, only to pass through it.
    const int fd = ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = reason("cannot open the folder of", path, errno);
        return Hold::failed;
    }
    struct stat info {};
    if (exists && ::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            error = reason("cannot read", path, errno);
            ::close(fd);
            return Hold::failed;
        }
        exists = false;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = path + " is not a regular file";
        return Hold::notRegular;
    }
    out.folder = fd;
    out.folderPath = folderPath;
    out.name = name;
    out.openedAs = path;
    struct stat asGiven {};
    out.viaLink = ::lstat(path.c_str(), &asGiven) == 0 && S_ISLNK(asGiven.st_mode);
    out.known = exists;
    if (exists) out.identity = identityOf(info);
    return exists ? Hold::held : Hold::missing;
}

NameHolds nameHolds(const HeldFile& file, std::string& error) {
    if (!file.held()) {
        error = "no file is held";
        return NameHolds::failed;
    }
    if (file.lost) return NameHolds::other;
    struct stat info {};
    if (::fstatat(static_cast<int>(file.folder), file.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return NameHolds::missing;
        error = reason("cannot read", file.folderPath + "/" + file.name, errno);
        return NameHolds::failed;
    }
    if (S_ISLNK(info.st_mode)) return NameHolds::link;
    if (!file.known || !S_ISREG(info.st_mode) || identityOf(info) != file.identity) return NameHolds::other;
    return NameHolds::same;
}

bool rememberCurrent(HeldFile& file) {
    struct stat info {};
    file.known = file.held() &&
                 ::fstatat(static_cast<int>(file.folder), file.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                 S_ISREG(info.st_mode);
    file.identity = file.known ? identityOf(info) : FileIdentity{};
    return file.known;
}

ReadResult readRegular(const std::string& path, std::size_t maxBytes, std::string& content, std::string& error) {
    // content keeps what it holds until the file is read into it: a caller that reads the same
    // files again and again (a save's checks) keeps its buffer, and no megabyte is allocated
    // or cleared anew.
    const auto fail = [&content](ReadResult result) {
        content.clear();
        return result;
    };
    // Looked at before it is opened: opening a device can have effects of its own.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int failure = errno;
        error = reason("cannot read", path, failure);
        return fail(failure == ENOENT || failure == ENOTDIR ? ReadResult::missing : ReadResult::failed);
    }
    if (!S_ISREG(info.st_mode)) {
        error = path + " is not a regular file";
        return fail(ReadResult::notRegular);
    }
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
        return fail(ReadResult::tooLarge);
    }
    // Non-blocking, and checked again once open: the name may have been swapped for a FIFO in
    // between, and opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = reason("cannot open", path, errno);
        return fail(ReadResult::failed);
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = path + " is not a regular file";
        return fail(ReadResult::notRegular);
    }
    return System::readOpened(fd, static_cast<std::uint64_t>(info.st_size), path, maxBytes, content, error);
}

ReadResult System::readOpened(std::intptr_t file, std::uint64_t size, const std::string& path, std::size_t maxBytes,
                              std::string& content, std::string& error) {
    const int fd = static_cast<int>(file);
    const auto fail = [&content, fd](ReadResult result) {
        ::close(fd);
        content.clear();
        return result;
    };
    if (size > maxBytes) {
        error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
        return fail(ReadResult::tooLarge);
    }
    content.resize(static_cast<std::size_t>(size) + 1);
    std::size_t got = 0;
    // One byte more than allowed tells a file that grew past the limit from one that fits.
    while (got <= maxBytes) {
        if (got == content.size()) content.resize(std::min(maxBytes + 1, content.size() * 2 + 4096));
        const ssize_t n = ::read(fd, &content[got], content.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = reason("cannot read", path, errno);
            return fail(ReadResult::failed);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > maxBytes) {
        content.clear();
        error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
        return ReadResult::tooLarge;
    }
    content.resize(got);
    return ReadResult::read;
}

}  // namespace DurableFile
