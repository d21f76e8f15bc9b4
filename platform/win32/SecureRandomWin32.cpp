// Secrets drawn from the system's preferred generator (BCryptGenRandom). Nothing else.
#include "platform/win32/SecureRandomWin32.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstdint>
#include <system_error>
#include <utility>

namespace {

// Adapts a byte-filling function to the SecureRandom interface. Each bounded draw hands
// uniformBelow a callback that fetches one fresh 32-bit word per call, and a fill that reports
// failure ends the draw with std::system_error instead of a number. The two factories differ only
// in the fill they bind: the caller's own, or BCryptGenRandom.
class BcryptSecureRandom final : public SecureRandom {
public:
    explicit BcryptSecureRandom(SystemRandomFill fill) : fill(std::move(fill)) {}

    std::uint32_t below(std::uint32_t bound) override {
        return uniformBelow(bound, [this] { return nextWord(); });
    }

private:
    std::uint32_t nextWord() {
        unsigned char bytes[4] = {};
        const long status = fill(bytes, sizeof bytes);
        // BCryptGenRandom fills the whole buffer or fails; a failure must never fall back.
        if (status < 0) {
            throw std::system_error(static_cast<int>(status), std::system_category(), "BCryptGenRandom");
        }
        // The first byte is the lowest: 01 02 00 00 gives 0x0201, or 513. Each byte is widened to
        // unsigned before its shift, as a promoted signed int shifted by 24 could run into the
        // sign bit.
        return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
               static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    }

    SystemRandomFill fill;
};

}  // namespace

std::unique_ptr<SecureRandom> makeBcryptSecureRandom(SystemRandomFill fill) {
    return std::make_unique<BcryptSecureRandom>(std::move(fill));
}

std::unique_ptr<SecureRandom> makeSystemSecureRandom() {
    return makeBcryptSecureRandom([](unsigned char* buffer, unsigned long length) -> long {
        return BCryptGenRandom(nullptr, buffer, length, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    });
}
