// The preference readers (lock minutes, clipboard seconds) over arbitrary bytes: the same bytes
// go into both files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "documents/Options.h"

namespace {

using fuzz::require;

// The files and their line keys, as the program writes them.
struct Preference {
    const char* file;
    // Includes the blank after the colon; the number follows directly.
    const char* key;
    void (*load)(std::int32_t&);
};
const Preference kPreferences[] = {
    {"src/Saves/AFKTimerPreferences.txt", "App lock (min): ", loadAutoLockMinutes},
    {"src/Saves/ClipboardTimePreferences.txt", "Clipboard erase time (sec): ", loadClipboardEraseSeconds},
};
// Put in before each load, so finding it afterwards means the reader stored nothing. A file that
// really holds this number looks the same and skips the digit check.
constexpr std::int32_t kUntouched = -987654;

std::int32_t loadFrom(const Preference& p, const std::string& bytes) {
    fuzz::writeFile(p.file, bytes);
    std::int32_t value = kUntouched;
    p.load(value);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Scratch scratch;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    scratch.run([&] {
        for (const Preference& p : kPreferences) {
            const std::int32_t read = loadFrom(p, bytes);
            // The first key is enough: the digits are searched from there to the end of the file,
            // which covers later key lines too.
            const std::size_t key = bytes.find(p.key);
            if (key == std::string::npos) {
                require(read == kUntouched, "without the key the value is left alone");
            } else if (read != kUntouched) {
                // Widened before taking the absolute value, as that of -2147483648 does not fit in
                // 32 bits. Dropping the sign lets "-5" match "5", and "007" still contains "7".
                const std::string digits = std::to_string(std::llabs(static_cast<long long>(read)));
                require(bytes.find(digits, key) != std::string::npos, "the value read is a number in the file");
            }
            const std::int32_t value = fuzz::valueFrom(bytes);
            // The leading line feed ends whatever unfinished line the input leaves, so the key
            // starts a line of its own.
            const std::int32_t last = loadFrom(p, bytes + "\n" + p.key + std::to_string(value) + "\n");
            require(last == value, "the last line written as the program writes it wins");
        }
    });
    return 0;
}
