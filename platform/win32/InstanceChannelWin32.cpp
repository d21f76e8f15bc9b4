// The single-instance channel's name, access list, client open and trust check on Windows (see
// InstanceChannelWin32.h).
#include "platform/win32/InstanceChannelWin32.h"

#include <sddl.h>

#include <string>
#include <vector>

#include "platform/InstanceLock.h"
#include "platform/win32/TextWin32.h"

namespace Win32Instance {

namespace {

// A token's user as a string SID; empty when it can't be read.
std::wstring tokenUser(HANDLE token) {
    // The first call gets no buffer and is expected to fail: it only reports in size how many
    // bytes the second one needs.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<unsigned char> buffer(size);
    if (!::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
    LPWSTR text = nullptr;
    // User.Sid points into buffer, so buffer has to outlive the conversion.
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return {};
    std::wstring sid = text;
    ::LocalFree(text);
    return sid;
}

// The user a process runs as; empty when the process or its token can't be opened (another
// user's process, as a rule).
std::wstring processUser(unsigned long processId) {
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) return {};
    HANDLE token = nullptr;
    std::wstring user;
    if (::OpenProcessToken(process, TOKEN_QUERY, &token)) {
        user = tokenUser(token);
        ::CloseHandle(token);
    }
    ::CloseHandle(process);
    return user;
}

constexpr LONGLONG holderOffset = 1;
// Digits of the largest process id and the line break.
constexpr DWORD holderRecordMax = 11;

}  // namespace

std::wstring currentUserSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    std::wstring sid = tokenUser(token);
    ::CloseHandle(token);
    return sid;
}

bool fullFolderPath(const std::string& folder, std::wstring& full, DWORD& error) {
    std::wstring wide;
    if (!Win32Text::toWide(folder, wide)) {
        error = ERROR_NO_UNICODE_TRANSLATION;
        return false;
    }
    full.assign(MAX_PATH, L'\0');
    DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    // GetFullPathNameW returns the length without the terminator when the path fits, but the size
    // needed including it when it doesn't. A result no smaller than the buffer therefore means
    // another call with more room.
    if (length >= full.size()) {
        full.assign(length + 1, L'\0');
        length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    }
    // The second call can still fall short if the current directory changed in between, since a
    // relative folder is resolved against it.
    if (length == 0 || length >= full.size()) {
        error = length == 0 ? ::GetLastError() : ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    full.resize(length);
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
    return true;
}

std::wstring pipeName(const std::wstring& sid, const std::wstring& fullPath) {
    // Folded so that starts spelling the folder differently meet on one pipe: C:\Vault and
    // c:\vault both become C:\VAULT.
    std::wstring folded = fullPath;
    if (!folded.empty()) ::CharUpperBuffW(&folded[0], static_cast<DWORD>(folded.size()));
    std::wstring name = L"\\\\.\\pipe\\larkvane-" + sid + L"-";
    for (const char c : instanceChannelKey(Win32Text::toUtf8(folded))) name.push_back(static_cast<wchar_t>(c));
    return name;
}

std::wstring pipeNameFor(const std::string& folder) {
    std::wstring full;
    DWORD error = 0;
    const std::wstring sid = currentUserSid();
    if (sid.empty() || !fullFolderPath(folder, full, error)) return {};
    return pipeName(sid, full);
}

std::wstring channelAccess(const std::wstring& sid) { return L"D:P(A;;GA;;;" + sid + L")"; }

// Opened without FILE_FLAG_OVERLAPPED, so reads and writes on this handle block; askToRaise peeks
// for data before it reads.
HANDLE openChannel(const std::wstring& name) {
    // Identification, not the default impersonation: whoever serves the name learns who calls
    // and nothing more.
    return ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
}

Verdict judge(const ServerFacts& facts, const std::wstring& ownUser) {
    // Tested before the comparison, so that two unreadable users, both empty, never count as the
    // same one.
    if (!facts.processKnown || facts.user.empty() || ownUser.empty()) return Verdict::unidentified;
    if (facts.user != ownUser) return Verdict::otherUser;
    // A holderId of 0 means no holder is recorded, so it must not match a processId that is 0 too.
    if (facts.holderId == 0 || facts.processId != facts.holderId) return Verdict::notHolder;
    return Verdict::trusted;
}

ServerFacts serverFacts(HANDLE channel, unsigned long holderId) {
    ServerFacts facts;
    facts.holderId = holderId;
    ULONG processId = 0;
    // processKnown stays false on failure, which judge turns into unidentified whatever holderId
    // says.
    if (!::GetNamedPipeServerProcessId(channel, &processId)) return facts;
    facts.processKnown = true;
    facts.processId = processId;
    // This may come back empty while processKnown stays true; distrust can then still name the
    // process.
    facts.user = processUser(processId);
    return facts;
}

std::string distrust(Verdict verdict, const ServerFacts& facts) {
    // Reads "process 0" while the server is unknown; the unidentified case checks processKnown
    // before using it.
    const std::string process = "process " + std::to_string(facts.processId);
    switch (verdict) {
    case Verdict::trusted:
        return {};
    case Verdict::unidentified:
        return facts.processKnown ? "the user of " + process + ", which answers on its channel, can't be read"
                                  : "the process answering on its channel can't be identified";
    case Verdict::otherUser:
        return process + ", which answers on its channel, runs as " + Win32Text::toUtf8(facts.user) +
               ", not as this user";
    case Verdict::notHolder:
        return process + ", which answers on its channel, is not the vault holding the folder" +
               (facts.holderId != 0 ? " (process " + std::to_string(facts.holderId) + ")" : std::string());
    }
    return {};
}

bool recordHolder(HANDLE lockFile) {
    const std::string record = std::to_string(::GetCurrentProcessId()) + "\n";
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(holderOffset);
    DWORD written = 0;
    if (!::WriteFile(lockFile, record.data(), static_cast<DWORD>(record.size()), &written, &at) ||
        written != record.size()) {
        return false;
    }
    LARGE_INTEGER end;
    // For process 1234 the record fills offsets 1 to 5, so the file is cut at 6 and digits left by
    // a longer id go.
    end.QuadPart = holderOffset + static_cast<LONGLONG>(record.size());
    return ::SetFilePointerEx(lockFile, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(lockFile);
}

unsigned long readHolder(HANDLE lockFile) {
    char buffer[holderRecordMax];
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(holderOffset);
    DWORD read = 0;
    if (!::ReadFile(lockFile, buffer, sizeof buffer, &read, &at)) return 0;
    unsigned long long id = 0;
    for (DWORD i = 0; i < read; ++i) {
        // The first line break ends the record, so leftovers behind it don't matter: 99 written
        // over 12345 reads as 99 even before the file is cut. A break without digits, or a number
        // above 4294967295, counts as no holder.
        if (buffer[i] == '\n') return i > 0 && id <= 0xFFFFFFFFull ? static_cast<unsigned long>(id) : 0;
        if (buffer[i] < '0' || buffer[i] > '9') return 0;
        // At most eleven digits are read, so id can't overflow its 64 bits before the range check.
        id = id * 10 + static_cast<unsigned>(buffer[i] - '0');
    }
    // Without a line break the record is incomplete, and its digits might be only part of an id.
    return 0;
}

}  // namespace Win32Instance
