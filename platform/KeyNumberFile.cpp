#include "platform/KeyNumberFile.h"

#include <cerrno>
#include <cstdlib>

#include <iostream>

#include "platform/DurableFile.h"
#include "platform/PrivateFolder.h"
#include "platform/DiagnosticText.h"

namespace {

bool parseNumber(const std::string& text, std::int32_t& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtol never clears errno, so an earlier ERANGE would reject a good number.
    errno = 0;
    const long parsed = std::strtol(begin, &end, 10);
    // The int32 bounds matter where long has 64 bits; ERANGE covers a 32-bit long.
    if (end == begin || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    value = static_cast<std::int32_t>(parsed);
    return true;
}

}  // namespace

void KeyNumberFile::read(const std::string& path, const std::string& key,
                         const std::function<void(std::int32_t)>& found) {
    std::string content, error;
    DurableFile::restoreBeforeRead(path);
    // A FIFO or a device named like a state file is never opened; one another user could have
    // written is never believed, and said once, as the file is read once a start.
    bool refused = false;
    if (PrivateFolder::readOwn(path, sizeLimit, content, error, &refused) != DurableFile::ReadResult::read) {
        if (refused) DiagnosticText::writeLine(std::cerr, "Not used: " + error + "; the default holds");
        return;
    }
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        const std::string line = content.substr(start, end - start);
        start = end + 1;
        const std::size_t at = line.find(key);
        if (at == std::string::npos) continue;
        std::int32_t value = 0;
        if (parseNumber(line.substr(at + key.size()), value)) found(value);
    }
}
