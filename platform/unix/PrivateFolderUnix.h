#pragma once
// The Linux rule for a file of the vault's private folder, shared by its reader
// (PrivateFolderUnix.cpp) and the lock file's claim (InstanceLockUnix.cpp).
#include <sys/stat.h>

#include <string>

namespace PrivateFolder {

// True when info, a file opened without following a link, is a regular file of this user that
// neither its group nor others may write; otherwise false with the reason, naming path, in error.
[[nodiscard]] bool isOwnFile(const struct stat& info, const std::string& path, std::string& error);

}  // namespace PrivateFolder
