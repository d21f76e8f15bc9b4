#pragma once
// The one holder of secrets: the master key, typed passwords, the editor's text, generated
// passwords and derived keys. Its bytes live in SecureMemory pages, are overwritten before they
// are freed, resized or moved, and are never handed out as a std::string. It can't be copied by
// accident: copies are explicit (assign). A NUL byte always follows the bytes, so the text can go
// to C interfaces that read up to one.
#include <cstddef>
#include <string>
#include <string_view>

class SecretBytes {
public:
    SecretBytes() = default;
    SecretBytes(const char* bytes, std::size_t length);
    explicit SecretBytes(std::string_view bytes) : SecretBytes(bytes.data(), bytes.size()) {}
    // From bytes that are no secret of the running vault (known answers, test fixtures); the
    // vault's own secrets never pass through a std::string.
    SecretBytes(const std::string& bytes) : SecretBytes(bytes.data(), bytes.size()) {}  // NOLINT
    SecretBytes(const char* text) : SecretBytes(std::string_view(text)) {}  // NOLINT
    ~SecretBytes();
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    // Moves hand over the pages themselves; nothing is copied.
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;

    [[nodiscard]] const char* data() const { return bytes != nullptr ? bytes : ""; }
    // Writable bytes; an empty secret gets its first page here, so the pointer is never null.
    [[nodiscard]] char* data() {
        if (bytes == nullptr) reserve(0);
        return bytes;
    }
    [[nodiscard]] const unsigned char* bytesData() const { return reinterpret_cast<const unsigned char*>(data()); }
    [[nodiscard]] std::size_t size() const { return length; }
    [[nodiscard]] bool empty() const { return length == 0; }
    [[nodiscard]] std::size_t capacity() const { return room; }
    [[nodiscard]] std::string_view view() const { return std::string_view(data(), length); }

    void assign(const char* source, std::size_t count);
    void assign(std::string_view source) { assign(source.data(), source.size()); }
    void assign(const SecretBytes& source) { assign(source.view()); }
    void assign(const std::string& source) { assign(std::string_view(source)); }
    void assign(const char* text) { assign(std::string_view(text)); }
    void append(const char* source, std::size_t count);
    void append(std::string_view source) { append(source.data(), source.size()); }
    void append(const std::string& source) { append(source.data(), source.size()); }
    void append(const char* text) { append(std::string_view(text)); }
    void push_back(char c) { append(&c, 1); }
    // Removes the last byte and overwrites it.
    void pop_back();
    // New bytes are zero; bytes cut off are overwritten.
    void resize(std::size_t count);
    void reserve(std::size_t count);
    // Overwrites every byte and empties; the pages stay for reuse.
    void clear();
    // Overwrites every byte and gives the pages back.
    void wipe();

    // Compares in time that depends only on the lengths.
    [[nodiscard]] bool equals(std::string_view other) const;
    [[nodiscard]] bool equals(const SecretBytes& other) const { return equals(other.view()); }
    [[nodiscard]] bool equals(const std::string& other) const { return equals(std::string_view(other)); }
    [[nodiscard]] bool equals(const char* other) const { return equals(std::string_view(other)); }

    friend bool operator==(const SecretBytes& a, const SecretBytes& b) { return a.equals(b); }
    friend bool operator!=(const SecretBytes& a, const SecretBytes& b) { return !a.equals(b); }

private:
    char* bytes = nullptr;
    std::size_t length = 0;
    std::size_t room = 0;  // usable bytes; the pages hold one more for the NUL
};
