#pragma once
// The file standard output and error are written to on Windows when no console or redirection
// takes them: appended to, and kept under a size limit by moving it to path + ".1" (replacing
// an older one) before a write that would pass the limit. Safe for writes from several threads.
// Leaves out: lines are not stamped with a time (it holds what the streams print, nothing more).
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <streambuf>
#include <string>

class DiagnosticLog final : public std::streambuf {
public:
    DiagnosticLog(std::wstring path, std::uint64_t limit);
    ~DiagnosticLog() override;
    DiagnosticLog(const DiagnosticLog&) = delete;
    DiagnosticLog& operator=(const DiagnosticLog&) = delete;

    // The file could be opened; otherwise everything written is dropped.
    [[nodiscard]] bool isOpen() const { return file != INVALID_HANDLE_VALUE; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

private:
    void open();
    void write(const char* text, std::uint64_t count);

    std::mutex mutex;
    std::wstring path;
    std::uint64_t limit;
    HANDLE file = INVALID_HANDLE_VALUE;
    std::uint64_t size = 0;
};
