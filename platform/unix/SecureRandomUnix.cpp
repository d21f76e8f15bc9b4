#include "platform/unix/SecureRandomUnix.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

namespace {

class KernelSecureRandom final : public SecureRandom {
public:
    explicit KernelSecureRandom(KernelRandomRead read) : read(std::move(read)) {}

    std::uint32_t below(std::uint32_t bound) override {
        return uniformBelow(bound, [this] { return nextWord(); });
    }

private:
    std::uint32_t nextWord() {
        unsigned char bytes[4];
        fill(bytes, sizeof bytes);
        return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
               static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    }

    // A signal can interrupt the call and a call may return fewer bytes than asked for, so the
    // request is repeated until every byte is filled.
    void fill(unsigned char* out, std::size_t length) {
        std::size_t filled = 0;
        while (filled < length) {
            const ssize_t got = read(out + filled, length - filled);
            if (got < 0) {
                if (errno == EINTR) continue;
                throw std::system_error(errno, std::generic_category(), "getrandom");
            }
            // The kernel never answers a non-empty request with nothing; treat it as a failure
            // rather than spinning.
            if (got == 0) throw std::system_error(EIO, std::generic_category(), "getrandom returned no bytes");
            filled += static_cast<std::size_t>(got);
        }
    }

    KernelRandomRead read;
};

}  // namespace

std::unique_ptr<SecureRandom> makeKernelSecureRandom(KernelRandomRead read) {
    return std::make_unique<KernelSecureRandom>(std::move(read));
}

std::unique_ptr<SecureRandom> makeSystemSecureRandom() {
    // Flags 0: the urandom pool, blocking only until it has been seeded once after boot.
    return makeKernelSecureRandom([](void* buffer, std::size_t length) { return getrandom(buffer, length, 0); });
}
