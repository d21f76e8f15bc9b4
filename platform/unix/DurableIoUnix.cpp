#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <vector>

#include "platform/DurableIo.h"

namespace {

// Smaller files are freed in a moment; holding them would cost more than it saves.
constexpr off_t heldSize = 64 * 1024;

class PosixDurableIo final : public DurableIo {
public:
    int createTemporary(std::string& pathTemplate) override {
        std::vector<char> bytes(pathTemplate.begin(), pathTemplate.end());
        bytes.push_back('\0');
        const int fd = ::mkostemp(bytes.data(), O_CLOEXEC);
        if (fd >= 0) pathTemplate.assign(bytes.data());
        return fd;
    }
    int setMode(int fd, unsigned mode) override { return ::fchmod(fd, static_cast<mode_t>(mode)); }
    long write(int fd, const char* data, std::size_t size) override { return ::write(fd, data, size); }
    int flush(int fd) override { return ::fsync(fd); }
    int close(int fd) override { return ::close(fd); }
    int rename(const std::string& from, const std::string& to) override {
        return std::rename(from.c_str(), to.c_str());
    }
    int renameNoReplace(const std::string& from, const std::string& to) override {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
        if (errno != EINVAL && errno != ENOSYS) return -1;
        // File systems without the no-replace rename still create a hard link only under a free
        // name. A crash between the two steps leaves the staged name too; the next write of the
        // same file removes it.
        if (::link(from.c_str(), to.c_str()) != 0) return -1;
        ::unlink(from.c_str());
        return 0;
    }
    int flushFolder(const std::string& folder) override {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A folder that can be written but not read (mode -wx) can't be opened to flush it.
        if (fd < 0) return errno == EACCES || errno == EPERM ? 0 : -1;
        int result = ::fsync(fd);
        const int failure = errno;
        ::close(fd);
        if (result != 0 && (failure == EINVAL || failure == ENOTSUP || failure == EROFS)) result = 0;
        errno = failure;
        return result;
    }
    int remove(const std::string& path) override { return ::unlink(path.c_str()); }
    int createNew(const std::string& path) override {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        ::close(fd);
        return 0;
    }
    int holdReplaced(const std::string& path) override {
        // A path-only descriptor: nothing is read, and no device or pipe is opened.
        const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return -1;
        struct stat st {};
        // A file with other names is not freed by the rename anyway.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_size < heldSize) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    void letGo(int held) override {
        if (held < 0) return;
        // The thread owns the descriptor; nothing waits for it, at exit either.
        if (Background::run(*threads, [held] { ::close(held); }).valid()) return;
        ::close(held);
    }
};

}  // namespace

DurableIo& systemDurableIo() {
    static PosixDurableIo io;
    return io;
}

void ignoreFileSizeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}
