// Freed blocks overwritten on Windows. libstdc++ takes plain blocks from the CRT's malloc, whose
// _msize says how long each is. For aligned ones it would use _aligned_malloc, which keeps no size
// the CRT here can report (msvcrt has no _aligned_msize), so aligned new is replaced too: its
// blocks carry their size just below the address handed out.
#include "platform/FreedMemory.h"

#include <windows.h>

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

bool FreedMemory::overwritten() noexcept { return true; }

namespace {

void wipeAndFree(void* memory) noexcept {
    if (memory == nullptr) return;
    // -1: not a live block of the CRT's heap (freed twice, or the heap overwritten by an overrun):
    // the program ends here rather than write over memory that isn't the block's.
    const std::size_t size = _msize(memory);
    if (size == static_cast<std::size_t>(-1)) std::abort();
    SecureZeroMemory(memory, size);
    std::free(memory);
}

constexpr std::size_t kSizeField = sizeof(std::size_t);

void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    if (size > SIZE_MAX - kSizeField) return nullptr;
    // The block starts kSizeField before an aligned address.
    auto* block = static_cast<unsigned char*>(
        _aligned_offset_malloc(size + kSizeField, static_cast<std::size_t>(alignment), kSizeField));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &size, kSizeField);
    return block + kSizeField;
}

void wipeAndFreeAligned(void* memory) noexcept {
    if (memory == nullptr) return;
    unsigned char* block = static_cast<unsigned char*>(memory) - kSizeField;
    std::size_t size = 0;
    std::memcpy(&size, block, kSizeField);
    SecureZeroMemory(block, kSizeField + size);
    _aligned_free(block);
}

// As the standard's operator new: the new-handler is asked for room until it gives up.
void* newAligned(std::size_t size, std::align_val_t alignment) {
    for (;;) {
        if (void* memory = allocateAligned(size == 0 ? 1 : size, alignment)) return memory;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void* newAlignedOrNull(std::size_t size, std::align_val_t alignment) noexcept {
    try {
        return newAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void operator delete(void* memory) noexcept { wipeAndFree(memory); }
void operator delete[](void* memory) noexcept { wipeAndFree(memory); }
void operator delete(void* memory, std::size_t) noexcept { wipeAndFree(memory); }
void operator delete[](void* memory, std::size_t) noexcept { wipeAndFree(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { wipeAndFree(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { wipeAndFree(memory); }

void* operator new(std::size_t size, std::align_val_t alignment) { return newAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return newAligned(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return newAlignedOrNull(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return newAlignedOrNull(size, alignment);
}
void operator delete(void* memory, std::align_val_t) noexcept { wipeAndFreeAligned(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { wipeAndFreeAligned(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { wipeAndFreeAligned(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { wipeAndFreeAligned(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { wipeAndFreeAligned(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { wipeAndFreeAligned(memory); }
