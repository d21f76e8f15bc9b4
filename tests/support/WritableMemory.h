#pragma once
// How many copies of some bytes this test process holds in its writable memory, where the
// program's own copies live (heap, stacks, data). The program's constants, and the test's own
// literals, lie in the program's read-only image and are not counted. One implementation per
// system: WritableMemoryUnix.cpp (/proc/self/maps and mem), WritableMemoryWin32.cpp
// (VirtualQuery).
#include <string_view>

[[nodiscard]] int copiesInWritableMemory(std::string_view needle);
