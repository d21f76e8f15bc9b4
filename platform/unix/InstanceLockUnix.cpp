// One vault per folder on Linux: flock(2) on src/Saves/instance.lock, and a Unix stream socket in
// the abstract namespace, named from the user id and the folder's real path. Abstract names
// vanish with the process that bound them, so neither the lock nor the name outlives a killed
// vault. Anyone may connect to an abstract name, so both ends check the other's user id.
#include "platform/InstanceLock.h"
#include "platform/PrivateFolder.h"
#include "platform/ThreadName.h"
#include "platform/unix/PrivateFolderUnix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

using Deadline = std::chrono::steady_clock::time_point;

// How long a later start waits for the running vault's answer, in all.
constexpr std::chrono::milliseconds answerWait(3000);
// How long the running vault waits for a caller's request once it has connected.
constexpr int requestWaitMs = 1000;
constexpr char request[] = "raise\n";
constexpr char answer[] = "ok\n";

struct Channel {
    sockaddr_un address{};
    socklen_t length = 0;
};

Channel channelFor(const std::string& fullPath) {
    Channel channel;
    channel.address.sun_family = AF_UNIX;
    // A leading zero byte puts the name in the abstract namespace; the rest is not terminated.
    const std::string name = "larkvane-" + std::to_string(::geteuid()) + "-" + instanceChannelKey(fullPath);
    std::memcpy(channel.address.sun_path + 1, name.data(), name.size());
    channel.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return channel;
}

bool peerIsThisUser(int socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

int millisecondsUntil(Deadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads from a non-blocking socket until text has arrived whole, anything else has, or the
// deadline passes.
bool receive(int socket, const std::string& text, Deadline deadline) {
    std::string got;
    while (got.size() < text.size()) {
        pollfd wait{socket, POLLIN, 0};
        const int ready = ::poll(&wait, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[16];
        const ssize_t n = ::recv(socket, buffer, std::min(sizeof buffer, text.size() - got.size()), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        got.append(buffer, static_cast<std::size_t>(n));
        if (text.compare(0, got.size(), got) != 0) return false;
    }
    return true;
}

bool sendAll(int socket, const char* text) {
    const std::size_t length = std::strlen(text);
    return ::send(socket, text, length, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(length);
}

class SocketInstanceLock final : public InstanceLock {
public:
    // Takes both descriptors; listening is -1 when later starts can't be heard.
    SocketInstanceLock(int lockFile, int listening) : lockFile(lockFile), listening(listening) {
        if (listening >= 0 && ::pipe2(stop, O_CLOEXEC) == 0) worker = std::thread([this] { serve(); });
    }
    SocketInstanceLock(const SocketInstanceLock&) = delete;
    SocketInstanceLock& operator=(const SocketInstanceLock&) = delete;

    ~SocketInstanceLock() override {
        if (worker.joinable()) {
            const char wake = 1;
            while (::write(stop[1], &wake, 1) < 0 && errno == EINTR) {
            }
            worker.join();
        }
        for (const int fd : {stop[0], stop[1], listening}) {
            if (fd >= 0) ::close(fd);
        }
        // Closing the file drops the lock: the folder is free from here on.
        ::close(lockFile);
    }

    bool takeRaiseRequest() override { return raise.exchange(false); }

private:
    void serve() {
        ThreadName::nameThisThread("lv-instance");
        for (;;) {
            pollfd waits[2] = {{listening, POLLIN, 0}, {stop[0], POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (waits[1].revents != 0 || (waits[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
            if ((waits[0].revents & POLLIN) == 0) continue;
            const int caller = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (caller < 0) continue;
            const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(requestWaitMs);
            if (peerIsThisUser(caller) && receive(caller, request, deadline)) {
                raise = true;
                sendAll(caller, answer);
            }
            ::close(caller);
        }
    }

    int lockFile;
    int listening;
    int stop[2] = {-1, -1};
    std::atomic<bool> raise{false};
    std::thread worker;
};

enum class Contact { answered, nobody, failed };

// One attempt to reach the vault that holds the folder.
Contact askToRaise(const Channel& channel, Deadline deadline) {
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) return Contact::failed;
    Contact contact = Contact::failed;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&channel.address), channel.length) != 0) {
        // Not listening yet (it is starting) or any more (it is ending); a full backlog too.
        if (errno == ECONNREFUSED || errno == EAGAIN || errno == ENOENT) contact = Contact::nobody;
    } else if (peerIsThisUser(socket) && sendAll(socket, request) && receive(socket, answer, deadline)) {
        contact = Contact::answered;
    }
    ::close(socket);
    return contact;
}

InstanceClaim owner(int lockFile, const Channel& channel, const std::string& fullPath) {
    InstanceClaim claim;
    claim.outcome = InstanceClaim::Outcome::owner;
    int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listening < 0 || ::bind(listening, reinterpret_cast<const sockaddr*>(&channel.address), channel.length) != 0 ||
        ::listen(listening, 8) != 0) {
        // Taken by another user's process, as the folder's lock is ours.
        claim.report = InstanceReport::unreachable(fullPath, std::strerror(errno));
        if (listening >= 0) ::close(listening);
        listening = -1;
    }
    claim.lock = std::make_unique<SocketInstanceLock>(lockFile, listening);
    return claim;
}

}  // namespace

InstanceClaim claimInstance(const std::string& folder) {
    std::string problem;
    if (!PrivateFolder::ensure(folder, problem)) {
        // One that can't be made at all (a read-only medium) is run without a lock, as before;
        // one that is there but not this user's alone is never trusted.
        if (!PrivateFolder::exists(folder)) return InstanceClaim::unguarded(folder, problem);
        return InstanceClaim::notPrivate(problem);
    }
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (resolved == nullptr) return InstanceClaim::unguarded(folder, std::strerror(errno));
    const std::string fullPath = resolved;
    std::free(resolved);

    // Not through a link, and never waiting on a pipe put in its place.
    const std::string lockPath = fullPath + "/" + instanceLockName;
    const int lockFile = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (lockFile < 0) {
        const int failure = errno;
        // A link, or a file this user may not open, was put there by someone else.
        if (failure == ELOOP || failure == EACCES || failure == EPERM) {
            if (PrivateFolder::acceptable(lockPath, problem)) problem = lockPath + ": " + std::strerror(failure);
            return InstanceClaim::notPrivate(problem);
        }
        return InstanceClaim::unguarded(folder, std::strerror(failure));
    }
    struct stat status {};
    if (::fstat(lockFile, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(lockFile);
        return InstanceClaim::unguarded(folder, lockPath + " is not a regular file");
    }
    // Checked on the opened file: another user's lock file, held by them, would make every
    // start believe a vault is running.
    if (!PrivateFolder::isOwnFile(status, lockPath, problem)) {
        ::close(lockFile);
        return InstanceClaim::notPrivate(problem);
    }

    const Channel channel = channelFor(fullPath);
    const Deadline deadline = std::chrono::steady_clock::now() + answerWait;
    for (;;) {
        if (::flock(lockFile, LOCK_EX | LOCK_NB) == 0) return owner(lockFile, channel, fullPath);
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            const int error = errno;
            ::close(lockFile);
            return InstanceClaim::unguarded(folder, std::strerror(error));
        }
        const Contact contact = askToRaise(channel, deadline);
        if (contact == Contact::answered || contact == Contact::failed || millisecondsUntil(deadline) == 0) {
            ::close(lockFile);
            return InstanceClaim::running(contact == Contact::answered ? InstanceReport::raised(fullPath)
                                                        : InstanceReport::unanswered(fullPath));
        }
        // The holder is starting or ending: try the lock again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
