#include "support/WritableMemory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int copiesInWritableMemory(std::string_view needle) {
    std::ifstream maps("/proc/self/maps");
    // Read through mem, not by pointer: a mapping that can't be read is skipped, never a crash.
    const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (mem < 0) return -1;
    int copies = 0;
    std::vector<char> chunk;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, mode;
        fields >> range >> mode;
        if (mode.size() < 2 || mode[0] != 'r' || mode[1] != 'w') continue;
        const std::size_t dash = range.find('-');
        const std::uint64_t start = std::stoull(range.substr(0, dash), nullptr, 16);
        const std::uint64_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
        // In pieces, each overlapping the last by the needle's length less one: a mapping may be
        // far larger than what the process could allocate to read it whole.
        const std::size_t piece = std::size_t{1} << 22;
        const std::size_t overlap = needle.empty() ? 0 : needle.size() - 1;
        chunk.resize(piece + overlap);
        std::size_t kept = 0;
        for (std::uint64_t at = start; at < end;) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(piece, end - at));
            const ssize_t got = ::pread(mem, chunk.data() + kept, want, static_cast<off_t>(at));
            if (got <= 0) break;
            const auto last = chunk.begin() + static_cast<std::ptrdiff_t>(kept + static_cast<std::size_t>(got));
            for (auto found = chunk.begin(); (found = std::search(found, last, needle.begin(), needle.end())) != last;
                 ++found) {
                ++copies;
            }
            at += static_cast<std::uint64_t>(got);
            kept = std::min<std::size_t>(overlap, kept + static_cast<std::size_t>(got));
            std::copy(last - static_cast<std::ptrdiff_t>(kept), last, chunk.begin());
        }
    }
    ::close(mem);
    return copies;
}
