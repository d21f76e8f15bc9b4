// The replaced operator delete (platform/FreedMemory.h) overwrites a block before the heap takes it
// back, in every form the compiler and the library call. The heap writes its own links into the
// first bytes of a free block; what follows must no longer hold what the program wrote there.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>

#include "platform/FreedMemory.h"

namespace {

// Past the heap's own bookkeeping in a free block (two links and a key at most).
constexpr std::size_t kHeapLinks = 32;

unsigned char patternAt(std::size_t i) { return static_cast<unsigned char>(0x80 | ((i * 37) & 0x7F)); }

struct PlainBlock {
    unsigned char bytes[256];
};
struct alignas(64) AlignedBlock {
    unsigned char bytes[256];
};

// How many bytes past the heap's links still hold the pattern once the block is freed. The
// address goes through an integer so that nothing reasons about the freed pointer; the block is
// small enough to stay in the heap's own pages, so reading it afterwards reads mapped memory.
std::size_t patternLeftAfterFree(unsigned char* block, std::size_t size, const std::function<void()>& release) {
    for (std::size_t i = 0; i < size; ++i) block[i] = patternAt(i);
    const volatile std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
    release();
    const auto* freed = reinterpret_cast<const volatile unsigned char*>(address);
    std::size_t left = 0;
    for (std::size_t i = kHeapLinks; i < size; ++i) left += freed[i] == patternAt(i) ? 1 : 0;
    return left;
}

TEST(FreedMemoryTest, EveryFormOfDeleteOverwritesTheBlock) {
    if (!FreedMemory::overwritten()) GTEST_SKIP() << "a sanitizer's allocator frees blocks its own way";
    std::optional<std::string> text;
    const struct {
        const char* name;
        std::size_t size;
        std::size_t alignment;
        std::function<unsigned char*()> allocate;
        std::function<void(unsigned char*)> release;
    } cases[] = {
        {"sized delete of an object", 256, 1, [] { return (new PlainBlock)->bytes; },
         [](unsigned char* p) { delete reinterpret_cast<PlainBlock*>(p); }},
        {"delete[] of a large array", 3000, 1, [] { return new unsigned char[3000]; },
         [](unsigned char* p) { delete[] p; }},
        {"unsized operator delete", 200, 1, [] { return static_cast<unsigned char*>(::operator new(200)); },
         [](unsigned char* p) { ::operator delete(p); }},
        {"nothrow operator delete", 200, 1,
         [] { return static_cast<unsigned char*>(::operator new(200, std::nothrow)); },
         [](unsigned char* p) { ::operator delete(p, std::nothrow); }},
        {"sized aligned delete of an over-aligned object", 256, 64,
         [] { return reinterpret_cast<unsigned char*>(new AlignedBlock); },
         [](unsigned char* p) { delete reinterpret_cast<AlignedBlock*>(p); }},
        {"unsized aligned operator delete", 300, 128,
         [] { return static_cast<unsigned char*>(::operator new(300, std::align_val_t(128))); },
         [](unsigned char* p) { ::operator delete(p, std::align_val_t(128)); }},
        {"nothrow aligned operator delete", 300, 256,
         [] { return static_cast<unsigned char*>(::operator new[](300, std::align_val_t(256), std::nothrow)); },
         [](unsigned char* p) { ::operator delete[](p, std::align_val_t(256), std::nothrow); }},
        {"a string's buffer as the string goes", 400, 1,
         [&text] {
             text.emplace(400, ' ');
             return reinterpret_cast<unsigned char*>(text->data());
         },
         [&text](unsigned char*) { text.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char* block = c.allocate();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.alignment, 0u);
        EXPECT_EQ(patternLeftAfterFree(block, c.size, [&] { c.release(block); }), 0u);
    }
}

}  // namespace
