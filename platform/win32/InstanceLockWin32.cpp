// One vault per folder on Windows: LockFileEx on src\Saves\instance.lock, which also records the
// holder's process id, and a named pipe named from this user's SID and the folder's full path
// (InstanceChannelWin32.h). The system drops both with the process. The pipe is the first
// instance of its name (one made earlier by anyone else makes listening fail), refuses remote
// callers, and only this user may open it. A later start believes what answers only when it is
// this user's process holding the lock; otherwise it sends nothing and fails.
// Leaves out: bringing the window to the front itself; the vault's focus request does what
// Windows allows (a flashing task bar button while another program is in front).
#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "platform/InstanceLock.h"
#include "platform/ThreadName.h"
#include "platform/win32/DurableIoWin32.h"
#include "platform/win32/InstanceChannelWin32.h"
#include "platform/win32/TextWin32.h"

namespace {

using Deadline = std::chrono::steady_clock::time_point;

// How long a later start waits for the running vault's answer, in all.
constexpr std::chrono::milliseconds answerWait(3000);
// How long the running vault waits for a caller's request once it has connected.
constexpr DWORD requestWaitMs = 1000;
constexpr char request[] = "raise\n";
constexpr char answer[] = "ok\n";

std::string reasonFor(DWORD error) { return std::strerror(Win32Durable::errnoFor(error)); }

DWORD millisecondsUntil(Deadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
}

class PipeInstanceLock final : public InstanceLock {
public:
    // Takes both handles; pipe is INVALID_HANDLE_VALUE when later starts can't be heard.
    PipeInstanceLock(HANDLE lockFile, HANDLE pipe) : lockFile(lockFile), pipe(pipe) {
        if (pipe == INVALID_HANDLE_VALUE) return;
        stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        io = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (stop != nullptr && io != nullptr) worker = std::thread([this] { serve(); });
    }
    PipeInstanceLock(const PipeInstanceLock&) = delete;
    PipeInstanceLock& operator=(const PipeInstanceLock&) = delete;

    ~PipeInstanceLock() override {
        if (worker.joinable()) {
            ::SetEvent(stop);
            worker.join();
        }
        for (const HANDLE handle : {stop, io}) {
            if (handle != nullptr) ::CloseHandle(handle);
        }
        if (pipe != INVALID_HANDLE_VALUE) ::CloseHandle(pipe);
        // Closing the file drops the lock: the folder is free from here on.
        ::CloseHandle(lockFile);
    }

    bool takeRaiseRequest() override { return raise.exchange(false); }

private:
    enum class Wait { done, failed, stopped };

    // Whether an overlapped call just made on the pipe is under way (or done at once).
    static bool begun(BOOL result) { return result || ::GetLastError() == ERROR_IO_PENDING; }

    // Waits for the overlapped operation under way on the pipe: until it ends, the timeout passes
    // or the vault ends. One not done is cancelled before its OVERLAPPED goes away.
    Wait finish(OVERLAPPED& overlapped, DWORD timeout, DWORD& transferred) {
        const HANDLE waits[2] = {overlapped.hEvent, stop};
        const DWORD woken = ::WaitForMultipleObjects(2, waits, FALSE, timeout);
        if (woken != WAIT_OBJECT_0) ::CancelIo(pipe);
        const BOOL ok = ::GetOverlappedResult(pipe, &overlapped, &transferred, TRUE);
        if (woken == WAIT_OBJECT_0 + 1) return Wait::stopped;
        return woken == WAIT_OBJECT_0 && ok ? Wait::done : Wait::failed;
    }

    OVERLAPPED fresh() {
        OVERLAPPED overlapped{};
        overlapped.hEvent = io;
        ::ResetEvent(io);
        return overlapped;
    }

    // One caller: its request within the wait, then the answer.
    Wait hear() {
        std::string got;
        const std::string wanted = request;
        while (got.size() < wanted.size()) {
            char buffer[16];
            OVERLAPPED overlapped = fresh();
            DWORD read = 0;
            if (!begun(::ReadFile(pipe, buffer, static_cast<DWORD>(wanted.size() - got.size()), nullptr, &overlapped))) {
                return Wait::failed;
            }
            const Wait wait = finish(overlapped, requestWaitMs, read);
            if (wait != Wait::done) return wait;
            if (read == 0) return Wait::failed;
            got.append(buffer, read);
            if (wanted.compare(0, got.size(), got) != 0) return Wait::failed;
        }
        raise = true;
        OVERLAPPED overlapped = fresh();
        DWORD written = 0;
        if (!begun(::WriteFile(pipe, answer, sizeof answer - 1, nullptr, &overlapped))) return Wait::done;
        if (finish(overlapped, requestWaitMs, written) == Wait::stopped) return Wait::stopped;
        // Disconnecting drops what the caller has not read yet: wait until it hangs up, which
        // ends this read.
        char spare = 0;
        overlapped = fresh();
        DWORD read = 0;
        if (!begun(::ReadFile(pipe, &spare, 1, nullptr, &overlapped))) return Wait::done;
        return finish(overlapped, requestWaitMs, read) == Wait::stopped ? Wait::stopped : Wait::done;
    }

    void serve() {
        ThreadName::nameThisThread("lv-instance");
        for (;;) {
            OVERLAPPED overlapped = fresh();
            const BOOL connected = ::ConnectNamedPipe(pipe, &overlapped);
            const DWORD error = connected ? ERROR_SUCCESS : ::GetLastError();
            if (error == ERROR_IO_PENDING) {
                DWORD ignored = 0;
                // Stopped, or a pipe that no longer takes callers: later starts go unanswered.
                if (finish(overlapped, INFINITE, ignored) != Wait::done) return;
            } else if (error != ERROR_SUCCESS && error != ERROR_PIPE_CONNECTED && error != ERROR_NO_DATA) {
                return;
            }
            // ERROR_NO_DATA: the caller left before being heard.
            if (error != ERROR_NO_DATA && hear() == Wait::stopped) return;
            ::DisconnectNamedPipe(pipe);
        }
    }

    HANDLE lockFile;
    HANDLE pipe;
    HANDLE stop = nullptr;
    HANDLE io = nullptr;
    std::atomic<bool> raise{false};
    std::thread worker;
};

enum class Contact { answered, nobody, failed, untrusted };

// One attempt to reach the vault that holds the folder. Nothing is sent before the process
// behind the pipe is known to be that vault; untrusted leaves why in refusal.
Contact askToRaise(const std::wstring& pipeName, HANDLE lockFile, const std::wstring& ownUser, Deadline deadline,
                   std::string& refusal) {
    const HANDLE pipe = Win32Instance::openChannel(pipeName);
    if (pipe == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // Another caller is being heard: wait a little for the pipe to be free.
        if (error == ERROR_PIPE_BUSY) ::WaitNamedPipeW(pipeName.c_str(), std::min<DWORD>(200, millisecondsUntil(deadline) + 1));
        // Not listening yet (it is starting) or any more (it is ending).
        return error == ERROR_PIPE_BUSY || error == ERROR_FILE_NOT_FOUND ? Contact::nobody : Contact::failed;
    }
    // The holder records itself before it listens, so a pipe of the holder's finds it there.
    const Win32Instance::ServerFacts facts = Win32Instance::serverFacts(pipe, Win32Instance::readHolder(lockFile));
    const Win32Instance::Verdict verdict = Win32Instance::judge(facts, ownUser);
    if (verdict != Win32Instance::Verdict::trusted) {
        ::CloseHandle(pipe);
        refusal = Win32Instance::distrust(verdict, facts);
        return Contact::untrusted;
    }
    Contact contact = Contact::failed;
    DWORD written = 0;
    if (::WriteFile(pipe, request, sizeof request - 1, &written, nullptr) && written == sizeof request - 1) {
        // The answer is read only once it is there, so a vault that hangs can't hold this start.
        std::string got;
        const std::string wanted = answer;
        while (got.size() < wanted.size()) {
            DWORD available = 0;
            if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) break;
            if (available == 0) {
                if (millisecondsUntil(deadline) == 0) break;
                ::Sleep(20);
                continue;
            }
            char buffer[16];
            DWORD read = 0;
            if (!::ReadFile(pipe, buffer, std::min<DWORD>(available, static_cast<DWORD>(wanted.size() - got.size())),
                            &read, nullptr) || read == 0) {
                break;
            }
            got.append(buffer, read);
            if (wanted.compare(0, got.size(), got) != 0) break;
        }
        if (got == wanted) contact = Contact::answered;
    }
    ::CloseHandle(pipe);
    return contact;
}

// The pipe for later starts: the first of its name, for ownUser alone. INVALID_HANDLE_VALUE, with
// why in reason, when it can't be made.
HANDLE listen(const std::wstring& pipeName, const std::wstring& ownUser, std::string& reason) {
    if (pipeName.empty()) {
        reason = "this user's identity can't be read";
        return INVALID_HANDLE_VALUE;
    }
    PSECURITY_DESCRIPTOR access = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(Win32Instance::channelAccess(ownUser).c_str(),
                                                                SDDL_REVISION_1, &access, nullptr)) {
        reason = reasonFor(::GetLastError());
        return INVALID_HANDLE_VALUE;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, access, FALSE};
    HANDLE pipe = ::CreateNamedPipeW(
        pipeName.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 64, 64, 0, &attributes);
    DWORD error = ::GetLastError();
    ::LocalFree(access);
    // Windows refuses a first instance of a name someone holds; Wine makes one beside theirs,
    // which the count of instances shows. No instance can be added after this one.
    DWORD instances = 0;
    if (pipe != INVALID_HANDLE_VALUE &&
        (!::GetNamedPipeHandleStateW(pipe, nullptr, &instances, nullptr, nullptr, nullptr, 0) || instances != 1)) {
        error = instances > 1 ? ERROR_ACCESS_DENIED : ::GetLastError();
        ::CloseHandle(pipe);
        pipe = INVALID_HANDLE_VALUE;
    }
    if (pipe != INVALID_HANDLE_VALUE) return pipe;
    // Windows says access denied for a name made by someone else, Wine also that the pipe is busy.
    reason = error == ERROR_ACCESS_DENIED || error == ERROR_PIPE_BUSY ? "another process holds the name of its channel"
                                                                       : reasonFor(error);
    return INVALID_HANDLE_VALUE;
}

InstanceClaim owner(HANDLE lockFile, const std::wstring& pipeName, const std::wstring& ownUser, const std::string& fullPath) {
    InstanceClaim claim;
    claim.outcome = InstanceClaim::Outcome::owner;
    std::string reason;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    // Later starts trust only the process the lock file names, so the record comes first.
    if (!Win32Instance::recordHolder(lockFile)) {
        reason = "the lock file can't record this vault: " + reasonFor(::GetLastError());
    } else {
        pipe = listen(pipeName, ownUser, reason);
    }
    if (pipe == INVALID_HANDLE_VALUE) claim.report = InstanceReport::unreachable(fullPath, reason);
    claim.lock = std::make_unique<PipeInstanceLock>(lockFile, pipe);
    return claim;
}

}  // namespace

InstanceClaim claimInstance(const std::string& folder) {
    std::wstring wideFolder;
    if (!Win32Text::toWide(folder, wideFolder)) return InstanceClaim::unguarded(folder, "the name is not UTF-8");
    if (!::CreateDirectoryW(wideFolder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        return InstanceClaim::unguarded(folder, reasonFor(::GetLastError()));
    }
    std::wstring full;
    DWORD fullError = 0;
    if (!Win32Instance::fullFolderPath(folder, full, fullError)) return InstanceClaim::unguarded(folder, reasonFor(fullError));
    const std::string fullPath = Win32Text::toUtf8(full);

    // The file itself, never what a link in its place leads to; not shared for deletion, so it
    // stays the one every start locks while a vault holds it.
    const std::wstring lockPath = full + L"\\" + std::wstring(instanceLockName, instanceLockName + std::strlen(instanceLockName));
    const HANDLE lockFile = ::CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (lockFile == INVALID_HANDLE_VALUE) return InstanceClaim::unguarded(folder, reasonFor(::GetLastError()));
    BY_HANDLE_FILE_INFORMATION opened{};
    if (::GetFileType(lockFile) != FILE_TYPE_DISK || !::GetFileInformationByHandle(lockFile, &opened) ||
        (opened.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        ::CloseHandle(lockFile);
        return InstanceClaim::unguarded(folder, Win32Text::toUtf8(lockPath) + " is not a regular file");
    }

    const std::wstring ownUser = Win32Instance::currentUserSid();
    // Without this user's SID the pipe can't be named, nor what answers on it checked.
    const std::wstring pipeName = ownUser.empty() ? std::wstring() : Win32Instance::pipeName(ownUser, full);

    const Deadline deadline = std::chrono::steady_clock::now() + answerWait;
    // What answers may be a vault that just ended and one that just began: doubted once, asked again.
    bool doubted = false;
    for (;;) {
        OVERLAPPED region{};
        if (::LockFileEx(lockFile, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &region)) {
            return owner(lockFile, pipeName, ownUser, fullPath);
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_LOCK_VIOLATION) {
            ::CloseHandle(lockFile);
            return InstanceClaim::unguarded(folder, reasonFor(error));
        }
        if (pipeName.empty()) {
            ::CloseHandle(lockFile);
            return InstanceClaim::refused(fullPath, "this user's identity can't be read, so what answers can't be checked");
        }
        std::string refusal;
        const Contact contact = askToRaise(pipeName, lockFile, ownUser, deadline, refusal);
        if (contact == Contact::untrusted && (doubted || millisecondsUntil(deadline) == 0)) {
            ::CloseHandle(lockFile);
            return InstanceClaim::refused(fullPath, refusal);
        }
        doubted = contact == Contact::untrusted;
        if (contact == Contact::answered || contact == Contact::failed || millisecondsUntil(deadline) == 0) {
            ::CloseHandle(lockFile);
            return InstanceClaim::running(contact == Contact::answered ? InstanceReport::raised(fullPath)
                                                        : InstanceReport::unanswered(fullPath));
        }
        // The holder is starting or ending: try the lock again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
