#pragma once
// Every block the program's C++ code frees is overwritten before it goes back to the heap. Secrets
// are held in SecretBytes, but libraries make copies of what passes through them (strings of the
// window toolkit, text the cipher library hands back); this keeps those copies from outliving
// their use in the heap's caches of free blocks. The global operator delete is replaced, one file
// per system (platform/unix/FreedMemoryUnix.cpp, platform/win32/FreedMemoryWin32.cpp); nothing
// calls it by name.
namespace FreedMemory {

// True when this build overwrites freed blocks: every build but a sanitizer's, which keeps its
// own allocator to check how each block was allocated.
bool overwritten() noexcept;

}  // namespace FreedMemory
