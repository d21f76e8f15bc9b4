#pragma once
// The channel a later start uses to reach the vault that holds a folder, on Windows, and what
// that start checks before it believes the process answering on it.
//
// The pipe's name carries this user's SID and the folder. Names are global and anyone may make a
// pipe under any name first, so the name proves nothing: the vault makes its pipe as the first
// instance of the name, for this user alone, and a later start opens it for identification only
// (the server can't act as the caller) and trusts it only when the process behind it runs as
// this user and is the one that holds the folder's lock, whose process id the lock file records.
#include <windows.h>

#include <string>

namespace Win32Instance {

// This process's user as a string SID ("S-1-5-21-..."); empty when its token can't be read.
[[nodiscard]] std::wstring currentUserSid();

// folder as the lock names it: its full path, without a trailing separator. False, with the
// system's error (or ERROR_NO_UNICODE_TRANSLATION for a name that is not UTF-8), when it can't.
[[nodiscard]] bool fullFolderPath(const std::string& folder, std::wstring& full, DWORD& error);

// \\.\pipe\larkvane-<sid>-<channel key of fullPath upper-cased, as the file system ignores case>.
[[nodiscard]] std::wstring pipeName(const std::wstring& sid, const std::wstring& fullPath);

// The pipe's name for folder, as this user's vault on it names it; empty when the folder's full
// path or this user's SID can't be had.
[[nodiscard]] std::wstring pipeNameFor(const std::string& folder);

// The pipe's security descriptor in SDDL: all access for sid, nothing else, nothing inherited.
[[nodiscard]] std::wstring channelAccess(const std::wstring& sid);

// Opens the pipe named name as a later start does: read and write, identification only.
// INVALID_HANDLE_VALUE on failure, with GetLastError() set.
[[nodiscard]] HANDLE openChannel(const std::wstring& name);

// What a later start knows about the process answering on the channel.
struct ServerFacts {
    bool processKnown = false;  // the system named the server's process
    unsigned long processId = 0;
    std::wstring user;           // that process's user as a string SID; empty when unreadable
    unsigned long holderId = 0;  // the process the lock file names as its holder; 0: none named
};

enum class Verdict {
    trusted,       // this user's process, holding the folder
    unidentified,  // which process answers, or as whom it runs, can't be told
    otherUser,     // it runs as another user
    notHolder,     // this user's process, but not the one that holds the folder
};

[[nodiscard]] Verdict judge(const ServerFacts& facts, const std::wstring& ownUser);

// The facts about the server of channel (a connected client end), read from the system.
[[nodiscard]] ServerFacts serverFacts(HANDLE channel, unsigned long holderId);

// Why a start does not trust what answers, for the line it prints; empty for trusted.
[[nodiscard]] std::string distrust(Verdict verdict, const ServerFacts& facts);

// The lock file's record of its holder: the process id as decimal digits and a line break, after
// the first byte (the one locked, which no other process may read). recordHolder writes this
// process's id there and cuts what follows; false, with GetLastError() set, when it can't.
// readHolder returns the id recorded, 0 when none is.
[[nodiscard]] bool recordHolder(HANDLE lockFile);
[[nodiscard]] unsigned long readHolder(HANDLE lockFile);

}  // namespace Win32Instance
