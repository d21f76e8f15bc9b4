#pragma once
// Helpers the Win32 durable write is built from, shared by DurableIoWin32.cpp and
// DurableFileWin32.cpp: the errno a system error stands for, since DurableIo reports failures
// the C library's way; the random letters of temporary names; and the replacement and removal
// with their retries, over the Win32 calls they are made of (Calls), so that tests can fail any
// one step the way Windows does where Wine does not.
#include <cstddef>
#include <functional>
#include <string>

namespace Win32Durable {

// The errno value closest to a GetLastError() code; EIO for codes without a counterpart.
[[nodiscard]] int errnoFor(unsigned long error);

// Replaces the last count characters of name with random letters and digits. False when the
// system's random generator fails.
[[nodiscard]] bool randomizeTail(std::string& name, std::size_t count);

// The Win32 calls a replacement, a move and a removal are made of. Each returns what the call of
// that name returns and leaves its failure in GetLastError(); pause is Sleep.
class Calls {
public:
    virtual ~Calls() = default;
    virtual bool replaceFile(const std::wstring& replaced, const std::wstring& replacement, const std::wstring& backup);
    virtual bool moveFile(const std::wstring& from, const std::wstring& to, unsigned long flags);
    virtual bool deleteFile(const std::wstring& path);
    virtual unsigned long attributes(const std::wstring& path);
    virtual void pause(unsigned milliseconds);
};
Calls& systemCalls();

// How long a busy file is waited for in all, in milliseconds.
constexpr unsigned busyPatience = 2000;

// Runs attempt (returning 0 or a GetLastError() code) again while it fails because path is busy:
// another program has it open without sharing or locked (a virus scanner, an indexer, a sync
// client), it is being deleted, or ReplaceFileW could not move it aside. The pauses grow from
// 10 ms to 250 ms and add up to busyPatience; then the last error is returned.
[[nodiscard]] unsigned long untilNotBusy(const std::function<unsigned long()>& attempt, const std::wstring& path,
                                         Calls& calls);

// Puts source in target's place, target moved aside to backup meanwhile (ReplaceFileW, which
// keeps target's attributes, security and streams; a file system that can't replace renames
// instead). Every step is checked, and whichever file holds the newest complete text ends up
// under target's name: when the replacement stops with target moved aside, source is moved in,
// or failing that the backup goes back, or failing that too the backup stays for the next save
// (DurableFile::restoreInterrupted). 0, or -1 with errno.
[[nodiscard]] int replace(const std::wstring& source, const std::wstring& target, const std::wstring& backup,
                          Calls& calls);
// MoveFileExW with write-through, replacing target or only while its name is free. 0, or -1 with
// errno.
[[nodiscard]] int move(const std::wstring& from, const std::wstring& to, bool replaceExisting, Calls& calls);
// DeleteFileW: files only. 0, or -1 with errno.
[[nodiscard]] int remove(const std::wstring& path, Calls& calls);

}  // namespace Win32Durable
