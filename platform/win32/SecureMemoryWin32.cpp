// Secret pages on Windows: VirtualAlloc'd apart from the heap, VirtualLock'd, SecureZeroMemory'd.
// Windows writes no locked page to the page file; it has no per-page core-dump switch (the
// process DACL keeps other programs from reading it instead).
#include "platform/SecureMemory.h"

#include <windows.h>

#include <atomic>
#include <iostream>
#include <new>

namespace {

std::atomic<bool>& lockRefusalSaid() {
    static std::atomic<bool> said{false};
    return said;
}

}  // namespace

namespace SecureMemory {

void* allocate(std::size_t size) {
    const std::size_t length = size == 0 ? 1 : size;
    void* memory = VirtualAlloc(nullptr, length, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (memory == nullptr) throw std::bad_alloc();
    bool locked = VirtualLock(memory, length) != 0;
    if (!locked && GetLastError() == ERROR_WORKING_SET_QUOTA) {
        // The default working set is too small for the editor's buffer: make room and try again.
        SIZE_T minimum = 0, maximum = 0;
        if (GetProcessWorkingSetSize(GetCurrentProcess(), &minimum, &maximum) &&
            SetProcessWorkingSetSize(GetCurrentProcess(), minimum + length + 65536, maximum + length + 65536)) {
            locked = VirtualLock(memory, length) != 0;
        }
    }
    if (!locked && !lockRefusalSaid().exchange(true)) {
        std::cerr << "Secret memory: locking secret pages into memory refused (error " << GetLastError()
                  << "); secrets may reach the page file" << std::endl;
    }
    return memory;
}

void release(void* memory, std::size_t size) noexcept {
    if (memory == nullptr) return;
    const std::size_t length = size == 0 ? 1 : size;
    SecureZeroMemory(memory, length);
    VirtualUnlock(memory, length);
    VirtualFree(memory, 0, MEM_RELEASE);
}

void wipe(void* memory, std::size_t size) noexcept {
    if (memory != nullptr && size > 0) SecureZeroMemory(memory, size);
}

}  // namespace SecureMemory
