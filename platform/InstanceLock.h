#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// One vault per folder of saved files. The first start on a folder holds an exclusive lock on a
// file in it for the whole run (the system drops the lock when the process ends, however it
// ends) and listens on a channel of the user's own, named from the folder's full path. A later
// start on the same folder finds the lock taken, asks the running vault through that channel to
// come to the front, and ends; where channel names are open to every user, it first checks that
// what answers is the vault holding the folder, and refuses to go on when it is not.

// What the running vault hears from later starts on its folder.
class InstanceLock {
public:
    virtual ~InstanceLock();
    // True when a later start asked since the last call; requests in between count as one.
    [[nodiscard]] virtual bool takeRaiseRequest() = 0;
    // Called from the listening thread after each request, so a frame loop that sleeps hears it.
    void onRaise(std::function<void()> wake);

protected:
    // The implementations call it once a request is noted.
    void raised();

private:
    std::mutex wakeMutex;
    std::function<void()> wakeLoop;
};

struct InstanceClaim {
    enum class Outcome {
        owner,      // this process holds the folder; lock hears later starts
        running,    // another vault holds it; report is the line for standard output
        unguarded,  // the folder can't be locked; the vault runs without (report says why)
        refused,    // the vault must not start (report is the line for standard error, the start
                    // fails): the folder or its lock file is not this user's alone, or another
                    // vault holds it but what answers on its channel is not trusted (nothing was
                    // sent to it)
    };
    Outcome outcome = Outcome::unguarded;
    std::unique_ptr<InstanceLock> lock;
    // running: one line for standard output. refused: one line for standard error, why the vault
    // does not start. Otherwise, when not empty: one line for standard error (the folder can't
    // be locked, or later starts can't reach this vault).
    std::string report;

    // The claims every system makes alike: the folder can't be locked (why), or another vault
    // holds it (the line for standard output).
    [[nodiscard]] static InstanceClaim unguarded(const std::string& folder, const std::string& reason);
    [[nodiscard]] static InstanceClaim running(std::string report);
    // The folder or its lock file is not this user's alone (why).
    [[nodiscard]] static InstanceClaim notPrivate(const std::string& reason);
    // What answers for the vault that holds fullPath is not trusted (why).
    [[nodiscard]] static InstanceClaim refused(const std::string& fullPath, const std::string& reason);
};

// The lock file's name inside the folder.
inline constexpr const char* instanceLockName = "instance.lock";

// Claims folder (made, for this user alone, when missing; refused when it or the lock file in it
// belongs to another user, is a link, or others may change it: whoever could plant that file
// and hold its lock would keep every start of the vault out). A later start waits a few seconds at
// most for the running vault's answer; if that vault ends meanwhile, the folder becomes this
// one's.
[[nodiscard]] InstanceClaim claimInstance(const std::string& folder);

// The channel's name from the folder's full path (as the system spells it, case folded where
// the system ignores case): 32 hexadecimal digits of its SHA-256.
[[nodiscard]] std::string instanceChannelKey(const std::string& fullPath);

// The lines the claim reports, the same on every system.
namespace InstanceReport {
[[nodiscard]] std::string raised(const std::string& fullPath);
[[nodiscard]] std::string unanswered(const std::string& fullPath);
[[nodiscard]] std::string unlocked(const std::string& folder, const std::string& reason);
[[nodiscard]] std::string unreachable(const std::string& fullPath, const std::string& reason);
[[nodiscard]] std::string refused(const std::string& reason);
[[nodiscard]] std::string untrusted(const std::string& fullPath, const std::string& reason);
}  // namespace InstanceReport
