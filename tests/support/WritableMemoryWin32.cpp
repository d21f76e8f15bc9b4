/*
 * Walks the process's address space region by region, copies the readable part of each writable
 * one into a buffer and counts the matches found there.
 */
#include "support/WritableMemory.h"

#include <windows.h>

#include <algorithm>
#include <vector>

int copiesInWritableMemory(std::string_view needle) {
    const DWORD writable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    int copies = 0;
    std::vector<char> chunk;
    MEMORY_BASIC_INFORMATION region{};
    // VirtualQuery returns zero once the address is past the last region it can describe, which
    // ends the loop.
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State != MEM_COMMIT || (region.Protect & writable) == 0 || (region.Protect & PAGE_GUARD) != 0) {
            continue;
        }
        // Read by the system, which fails rather than faults on a page that changed meanwhile.
        chunk.resize(region.RegionSize);
        SIZE_T got = 0;
        if (!ReadProcessMemory(GetCurrentProcess(), region.BaseAddress, chunk.data(), chunk.size(), &got)) continue;
        const auto last = chunk.begin() + static_cast<std::ptrdiff_t>(got);
        // The search resumes one byte after each match, so overlapping copies count separately:
        // "aa" is found twice in "aaa".
        for (auto found = chunk.begin(); (found = std::search(found, last, needle.begin(), needle.end())) != last;
             ++found) {
            ++copies;
        }
    }
    return copies;
}
