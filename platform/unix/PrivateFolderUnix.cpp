// The Linux private folder: made with mode 0700 in one step, so it is never open to others even
// for a moment.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/PrivateFolder.h"

namespace PrivateFolder {

bool ensure(const std::string& folder, std::string& error) {
    if (::mkdir(folder.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) {
        error = "cannot create " + folder + ": " + std::strerror(errno);
        return false;
    }
    // Not followed: a link in its place could lead the files anywhere.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        error = "cannot read " + folder + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = folder + " is not a folder";
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        error = folder + " belongs to another user";
        return false;
    }
    if ((info.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        error = "cannot make " + folder + " private: " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace PrivateFolder
