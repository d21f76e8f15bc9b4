#pragma once
#include <cstddef>
#include <string>

// Names the vault's own threads, so a profiler, a debugger or bench/idle_cost.sh tells each
// helper from the frame's thread and from the libraries' threads (the GL driver's among them).
namespace ThreadName {

// The longest name every system keeps (Linux: 15 bytes); a longer one is cut to it. The vault's
// names are ASCII, so a cut never splits a character.
inline constexpr std::size_t longest = 15;

// Names the calling thread; false when the system refuses (the thread runs on unnamed).
bool nameThisThread(const std::string& name);

// The calling thread's name as the system reports it; empty when it can't be read.
[[nodiscard]] std::string ofThisThread();

}  // namespace ThreadName
