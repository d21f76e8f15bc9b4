// A file's identity on Linux: the device and inode stat gives for it.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/FileIdentity.h"

IdentityResult identifyFile(const std::string& path, FileIdentity& identity, std::string& error) {
    identity = FileIdentity{};
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return IdentityResult::missing;
        error = "cannot tell which file " + path + " is: " + std::strerror(errno);
        return IdentityResult::failed;
    }
    identity.volume = static_cast<std::uint64_t>(info.st_dev);
    identity.file = static_cast<std::uint64_t>(info.st_ino);
    return IdentityResult::found;
}
