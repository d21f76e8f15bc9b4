// The stage file reader (LoginRecordStore::readStage) over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "auth/LoginRecordStore.h"

namespace {

using fuzz::require;

constexpr char kKey[] = "Stage: ";
constexpr std::int32_t kUntouched = -987654;

std::int32_t readStageFrom(const std::string& bytes) {
    fuzz::writeFile(LoginRecordStore::stagePath, bytes);
    std::int32_t stage = kUntouched;
    LoginRecordStore::readStage(stage);
    return stage;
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
        const std::int32_t stage = readStageFrom(bytes);
        require(stage != 2, "the unlocked stage is never restored");
        const std::size_t key = bytes.find(kKey);
        if (key == std::string::npos) {
            require(stage == kUntouched, "without the key the stage is left alone");
        } else if (stage != kUntouched && stage != 1) {
            // The value was written out after some key (leading zeros and a sign aside).
            const std::string digits = std::to_string(std::llabs(static_cast<long long>(stage)));
            require(bytes.find(digits, key) != std::string::npos, "the stage read is a number in the file");
        }

        // Whatever comes before it, a last line written as the program writes it wins.
        const std::int32_t value = fuzz::valueFrom(bytes);
        const std::int32_t last = readStageFrom(bytes + "\n" + kKey + std::to_string(value) + "\n");
        require(last == (value == 2 ? 1 : value), "the last stage line wins");
    });
    return 0;
}
