#pragma once
// Pieces of the Win32 shell launcher that tests check on their own.
#include <windows.h>

#include <string>

// Whether path is a program Windows runs by itself. A batch file (".bat", ".cmd") it would hand
// to the command interpreter, which reads its name and arguments as commands; the launcher
// refuses those, and anything else that is not ".exe" or ".com". The comparison is made on the
// name as Windows resolves it (trailing dots and blanks dropped, any case).
[[nodiscard]] bool startsWithoutInterpreter(const std::wstring& path);

// Starts the program at path as Explorer does: ShellExecuteExW, shown normally, its own folder
// as its working folder, so an elevation prompt or the downloaded-file warning appears. Blocks
// while such a prompt is open. 0 once it started, otherwise the system's error code (a path
// that is no program: ERROR_BAD_EXE_FORMAT, and a missing one, without asking the shell).
DWORD startProgramAt(const std::wstring& path);

// ERROR_ELEVATION_REQUIRED, which MinGW's headers lack.
constexpr DWORD elevationRequired = 740;

// Why a start was refused, in words for the status line: "the user declined elevation",
// "not found", ...
[[nodiscard]] std::string refusalText(DWORD code);
