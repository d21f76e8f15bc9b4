#pragma once
// Helpers the Win32 durable write is built from, shared by DurableIoWin32.cpp and
// DurableFileWin32.cpp: the errno a system error stands for, since DurableIo reports failures
// the C library's way, and the random letters of temporary names.
#include <cstddef>
#include <string>

namespace Win32Durable {

// The errno value closest to a GetLastError() code; EIO for codes without a counterpart.
[[nodiscard]] int errnoFor(unsigned long error);

// Replaces the last count characters of name with random letters and digits. False when the
// system's random generator fails.
[[nodiscard]] bool randomizeTail(std::string& name, std::size_t count);

}  // namespace Win32Durable
