// Secret pages on Linux: mmap'd apart from the heap, mlock'd, MADV_DONTDUMP, explicit_bzero'd.
#include "platform/SecureMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>

namespace {

// Rounds up to whole pages: with 4096-byte pages, 1 gives 4096, 4096 stays 4096 and 4097 gives
// 8192. sysconf returns -1 on failure, hence the fallback.
std::size_t pageRounded(std::size_t size) {
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t unit = page > 0 ? static_cast<std::size_t>(page) : 4096;
    return (size + unit - 1) / unit * unit;
}

// Said once per process and condition: a vault over its lock limit would say it on every edit.
void reportOnce(std::atomic<bool>& said, const char* what, int error) {
    // exchange sets the flag and returns its old value in one step, so of several threads only one
    // prints.
    if (!said.exchange(true)) {
        std::cerr << "Secret memory: " << what << " refused (" << std::strerror(error)
                  << "); secrets may reach swap or a core dump" << std::endl;
    }
}

std::atomic<bool>& lockRefusalSaid() {
    static std::atomic<bool> said{false};
    return said;
}

std::atomic<bool>& dumpRefusalSaid() {
    static std::atomic<bool> said{false};
    return said;
}

}  // namespace

namespace SecureMemory {

// Each call gets pages of its own, because locking works on whole pages and unlocking one block
// must not unlock a neighbour. Size 0 still takes a page, as mmap rejects a zero length. Only a
// failed mmap throws; a refused mlock or madvise is reported and the memory is handed out anyway.
void* allocate(std::size_t size) {
    const std::size_t length = pageRounded(size == 0 ? 1 : size);
    void* memory = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    if (mlock(memory, length) != 0) reportOnce(lockRefusalSaid(), "locking secret pages into memory", errno);
    if (madvise(memory, length, MADV_DONTDUMP) != 0) reportOnce(dumpRefusalSaid(), "leaving secret pages out of core dumps", errno);
    return memory;
}

// size must be the one given to allocate, so that both round to the same length. The wipe comes
// before munlock, while locked pages still can't be swapped out.
void release(void* memory, std::size_t size) noexcept {
    if (memory == nullptr) return;
    const std::size_t length = pageRounded(size == 0 ? 1 : size);
    explicit_bzero(memory, length);
    munlock(memory, length);
    munmap(memory, length);
}

void wipe(void* memory, std::size_t size) noexcept {
    if (memory != nullptr && size > 0) explicit_bzero(memory, size);
}

}  // namespace SecureMemory
