#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/DirectoryLister.h"

namespace {

// True for "/" and every other mount point: their "." and ".." are left out, as a volume's
// root has nothing above it to go back to.
bool isVolumeRoot(int directoryFd) {
    struct statx info {};
    if (::statx(directoryFd, "", AT_EMPTY_PATH, STATX_INO, &info) == 0 &&
        (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
        return (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
    // Kernels without the mount-root attribute: a root is on another device than its parent,
    // or is its own parent.
    struct stat self {}, parent {};
    if (::fstat(directoryFd, &self) != 0 || ::fstatat(directoryFd, "..", &parent, 0) != 0) return false;
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

class PosixDirectoryLister final : public DirectoryLister {
public:
    bool list(const std::string& directory, std::vector<DirectoryItem>& out) override {
        out.clear();
        DIR* dir = ::opendir(directory.c_str());
        if (dir == nullptr) return false;
        const int fd = ::dirfd(dir);
        const bool volumeRoot = isVolumeRoot(fd);
        bool ok = true;
        while (true) {
            errno = 0;
            const dirent* found = ::readdir(dir);
            if (found == nullptr) {
                ok = errno == 0;
                break;
            }
            const bool dotEntry = std::strcmp(found->d_name, ".") == 0 || std::strcmp(found->d_name, "..") == 0;
            if (dotEntry && volumeRoot) continue;

            DirectoryItem item;
            item.name = found->d_name;
            if (found->d_type == DT_DIR) {
                item.isDirectory = true;
            } else if (found->d_type == DT_LNK || found->d_type == DT_UNKNOWN) {
                // Follows links: a link to a folder is browsed like the folder.
                struct stat info {};
                item.isDirectory = ::fstatat(fd, found->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
            }
            out.push_back(std::move(item));
        }
        ::closedir(dir);
        if (!ok) out.clear();
        return ok;
    }
};

}  // namespace

std::unique_ptr<DirectoryLister> makeSystemDirectoryLister() { return std::make_unique<PosixDirectoryLister>(); }
