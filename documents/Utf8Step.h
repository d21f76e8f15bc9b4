#pragma once
// One step through UTF-8 text: the code point at a byte and how many bytes it takes. A byte
// that does not start a well-formed sequence (a stray continuation byte, an overlong form, a
// surrogate, past U+10FFFF, cut short) is a character of its own, read as U+FFFD.
#include <cstddef>
#include <string_view>

#include "platform/Utf8.h"

struct Utf8Step {
    char32_t codePoint;
    std::size_t length;
};

// bytes holds at least one byte; available says how many may be read.
inline Utf8Step utf8Step(const char* bytes, std::size_t available) {
    char32_t point = 0xfffd;
    const std::size_t length = Utf8::sequenceAt(std::string_view(bytes, available), 0, point);
    return length == 0 ? Utf8Step{0xfffd, 1} : Utf8Step{point, length};
}
