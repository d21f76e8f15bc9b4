#pragma once
// Pieces of the Win32 shell launcher that tests check on their own.
#include <string>
#include <vector>

// One argument quoted so that the C runtime's and CommandLineToArgvW's parsing give it back
// unchanged, whatever quotes, backslashes, blanks or &, ^, %, | it holds.
[[nodiscard]] std::wstring quoteArgument(const std::wstring& argument);

// The command line of a program started with these arguments: each quoted as above, the program
// path first, separated by blanks.
[[nodiscard]] std::wstring commandLineFor(const std::wstring& program, const std::vector<std::wstring>& arguments);

// Whether CreateProcessW runs path as a program by itself. A batch file (".bat", ".cmd") it would
// hand to the command interpreter, which reads its name and arguments as commands; the
// launcher refuses those, and anything else that is not ".exe" or ".com". The comparison is
// made on the name as Windows resolves it (trailing dots and blanks dropped, any case).
[[nodiscard]] bool startsWithoutInterpreter(const std::wstring& path);

// Starts path with the arguments: CreateProcessW with the application name set (no search, no
// interpreter), no inherited handles, its window hidden. Returns the process id, 0 when nothing
// was started. The handles are closed at once; nothing is waited for.
unsigned long startProcess(const std::wstring& path, const std::vector<std::wstring>& arguments);
