// Freed blocks overwritten on Linux: glibc's malloc_usable_size says how long each block is.
#include "platform/FreedMemory.h"

#include <cstddef>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang announces the sanitizer through __has_feature and GCC through __SANITIZE_ADDRESS__, so
// both tests lead to the one macro.
#define LARKVANE_SANITIZED_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LARKVANE_SANITIZED_HEAP 1
#endif

#if defined(LARKVANE_SANITIZED_HEAP)
// Under AddressSanitizer none of the operators below are compiled, so its own new and delete stay
// paired and blocks are freed without being overwritten here.
bool FreedMemory::overwritten() noexcept { return false; }
#else
#include <malloc.h>

#include <cstdlib>
#include <cstring>

bool FreedMemory::overwritten() noexcept { return true; }

namespace {

// Wipes the block's whole usable length, which can exceed what was asked for. The length must be
// read and the bytes cleared before free, after which the block is no longer ours to touch.
// explicit_bzero is used because a plain memset just before free may be optimised away.
void wipeAndFree(void* memory) noexcept {
    if (memory == nullptr) return;
    explicit_bzero(memory, malloc_usable_size(memory));
    std::free(memory);
}

}  // namespace

// libstdc++ allocates every form of new with malloc or aligned_alloc, so free gives each back.
void operator delete(void* memory) noexcept { wipeAndFree(memory); }
void operator delete[](void* memory) noexcept { wipeAndFree(memory); }
// The sized forms ignore the size they are given, as malloc_usable_size already covers at least
// that many bytes.
void operator delete(void* memory, std::size_t) noexcept { wipeAndFree(memory); }
void operator delete[](void* memory, std::size_t) noexcept { wipeAndFree(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { wipeAndFree(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { wipeAndFree(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { wipeAndFree(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { wipeAndFree(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { wipeAndFree(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { wipeAndFree(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { wipeAndFree(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { wipeAndFree(memory); }
#endif
