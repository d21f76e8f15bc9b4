#pragma once
// Memory for secrets: pages of their own, kept out of swap and out of core dumps where the
// system allows, and overwritten before they go back to the system. SecretBytes is the only
// caller; everything else holds secrets through it.
#include <cstddef>

namespace SecureMemory {

// At least size bytes, zero-filled, on whole pages of their own. Locked into memory and left out
// of core dumps when the system allows; a refusal is written once per process on standard error
// and the memory is handed out all the same. Throws std::bad_alloc when no memory is left.
[[nodiscard]] void* allocate(std::size_t size);
// Overwrites size bytes at memory (as returned by allocate with that size), then gives them back.
void release(void* memory, std::size_t size) noexcept;
// Overwrites size bytes in a way the compiler may not drop as a dead store.
void wipe(void* memory, std::size_t size) noexcept;

}  // namespace SecureMemory
