#pragma once
// Which file a path names now, as the system tells one file from another: the device and inode
// on Linux, the volume serial number and file ID on Windows. A file made again under the same
// name, or another file moved over it, has another identity; a file written in place or renamed
// keeps its own. A draft records it, so its text only ever goes back into the file it was made for.
#include <cstdint>
#include <string>

struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;

    bool operator==(const FileIdentity& other) const { return volume == other.volume && file == other.file; }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

enum class IdentityResult {
    found,    // identity is the file's (a link is followed to it)
    missing,  // nothing is there
    failed,   // there may be a file, but the system did not say which: error says why
};

// Asks the system, which may wait on the disk: call it off the frame's thread.
[[nodiscard]] IdentityResult identifyFile(const std::string& path, FileIdentity& identity, std::string& error);
