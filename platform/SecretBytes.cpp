#include "platform/SecretBytes.h"

#include <algorithm>
#include <cstring>

#include "platform/SecureMemory.h"

SecretBytes::SecretBytes(const char* source, std::size_t count) { assign(source, count); }

SecretBytes::~SecretBytes() { wipe(); }

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : bytes(other.bytes), length(other.length), room(other.room) {
    other.bytes = nullptr;
    other.length = other.room = 0;
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        wipe();
        bytes = other.bytes;
        length = other.length;
        room = other.room;
        other.bytes = nullptr;
        other.length = other.room = 0;
    }
    return *this;
}

void SecretBytes::reserve(std::size_t count) {
    if (count <= room && bytes != nullptr) return;
    // Grows by half again, so typing a character at a time doesn't move the text every time.
    const std::size_t grown = std::max(count, room + room / 2);
    const std::size_t newRoom = std::max<std::size_t>(grown, 63);
    auto* fresh = static_cast<char*>(SecureMemory::allocate(newRoom + 1));
    if (length > 0) std::memcpy(fresh, bytes, length);
    fresh[length] = '\0';
    if (bytes != nullptr) SecureMemory::release(bytes, room + 1);
    bytes = fresh;
    room = newRoom;
}

void SecretBytes::assign(const char* source, std::size_t count) {
    // A source inside these very bytes is moved down, not read after being overwritten.
    if (bytes != nullptr && source >= bytes && source < bytes + room + 1) {
        std::memmove(bytes, source, count);
        SecureMemory::wipe(bytes + count, length > count ? length - count : 0);
        length = count;
        bytes[length] = '\0';
        return;
    }
    clear();
    append(source, count);
}

void SecretBytes::append(const char* source, std::size_t count) {
    if (count == 0) {
        if (bytes == nullptr) reserve(0);
        return;
    }
    if (length + count > room || bytes == nullptr) reserve(length + count);
    std::memcpy(bytes + length, source, count);
    length += count;
    bytes[length] = '\0';
}

void SecretBytes::pop_back() {
    if (length == 0) return;
    --length;
    bytes[length] = '\0';
}

void SecretBytes::resize(std::size_t count) {
    if (count > room || bytes == nullptr) reserve(count);
    if (count > length) {
        std::memset(bytes + length, 0, count - length);
    } else {
        SecureMemory::wipe(bytes + count, length - count);
    }
    length = count;
    bytes[length] = '\0';
}

void SecretBytes::clear() {
    if (bytes == nullptr) return;
    SecureMemory::wipe(bytes, length);
    length = 0;
    bytes[0] = '\0';
}

void SecretBytes::wipe() {
    if (bytes != nullptr) SecureMemory::release(bytes, room + 1);
    bytes = nullptr;
    length = room = 0;
}

bool SecretBytes::equals(std::string_view other) const {
    if (other.size() != length) return false;
    unsigned char difference = 0;
    const char* mine = data();
    for (std::size_t i = 0; i < length; ++i) difference |= static_cast<unsigned char>(mine[i] ^ other[i]);
    return difference == 0;
}
