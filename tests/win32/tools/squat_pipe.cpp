// Stands in for a process that takes a vault's channel name before the vault does and answers
// as a vault would. Usage: squat_pipe <folder> <log file> <milliseconds>
// Makes the pipe the vault on folder would make (same name; default security, any number of
// instances, not asked to be the first), trying again for as long as the name is busy, and writes
// "squatting <name>" to the log once it listens. Then it answers every caller's "raise" with "ok"
// and writes "heard <bytes>" for each caller that sent something, until the milliseconds pass;
// then it exits with 0. Exit status 2 on bad use, 1 when the name or the log can't be had; each
// with a line on standard error.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/win32/InstanceChannelWin32.h"
#include "platform/win32/TextWin32.h"

namespace {

HANDLE logFile = INVALID_HANDLE_VALUE;

void note(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    ::WriteFile(logFile, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

DWORD WINAPI endAfter(void* milliseconds) {
    ::Sleep(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(milliseconds)));
    ::ExitProcess(0);
}

// One connected caller: what it sends is noted and answered as a vault answers.
void serve(HANDLE pipe) {
    char buffer[16];
    DWORD read = 0;
    if (::ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        note("heard " + std::string(buffer, buffer + read));
        DWORD written = 0;
        ::WriteFile(pipe, "ok\n", 3, &written, nullptr);
        ::FlushFileBuffers(pipe);
    }
    ::DisconnectNamedPipe(pipe);
    ::CloseHandle(pipe);
}

int run(int count, wchar_t** arguments) {
    if (count != 4) {
        std::fprintf(stderr, "usage: squat_pipe <folder> <log file> <milliseconds>\n");
        return 2;
    }
    const std::wstring name = Win32Instance::pipeNameFor(Win32Text::toUtf8(arguments[1]));
    if (name.empty()) {
        std::fprintf(stderr, "squat_pipe: cannot name the pipe\n");
        return 1;
    }
    logFile = ::CreateFileW(arguments[2], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (logFile == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "squat_pipe: cannot open the log: error %lu\n", ::GetLastError());
        return 1;
    }
    const ULONG_PTR lifetime = std::wcstoul(arguments[3], nullptr, 10);
    const HANDLE timer = ::CreateThread(nullptr, 0, endAfter, reinterpret_cast<void*>(lifetime), 0, nullptr);
    if (timer == nullptr) {
        std::fprintf(stderr, "squat_pipe: cannot start its timer: error %lu\n", ::GetLastError());
        return 1;
    }
    ::CloseHandle(timer);
    // One instance always listens, so the name is never free between callers.
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (;;) {
        const HANDLE next = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                               PIPE_UNLIMITED_INSTANCES, 64, 64, 0, nullptr);
        if (next == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (pipe != INVALID_HANDLE_VALUE || (error != ERROR_PIPE_BUSY && error != ERROR_ACCESS_DENIED)) {
                std::fprintf(stderr, "squat_pipe: cannot make the pipe: error %lu\n", error);
                return 1;
            }
            // Someone else's instance is in the way (a vault ending, say): wait for the name.
            ::Sleep(1);
            continue;
        }
        if (pipe == INVALID_HANDLE_VALUE) note("squatting " + Win32Text::toUtf8(name));
        else serve(pipe);
        pipe = next;
        // A caller that came and went before being heard: listen again on the same instance.
        while (!::ConnectNamedPipe(pipe, nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED) ::DisconnectNamedPipe(pipe);
    }
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr) return 2;
    const int status = run(count, arguments);
    ::LocalFree(arguments);
    return status;
}
