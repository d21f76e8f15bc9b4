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
        chunk.resize(static_cast<std::size_t>(end - start));
        const ssize_t got = ::pread(mem, chunk.data(), chunk.size(), static_cast<off_t>(start));
        if (got <= 0) continue;
        const auto last = chunk.begin() + got;
        for (auto at = chunk.begin(); (at = std::search(at, last, needle.begin(), needle.end())) != last; ++at) {
            ++copies;
        }
    }
    ::close(mem);
    return copies;
}
