// The Windows clipboard, written and read as CF_UNICODETEXT. The clipboard is opened for a
// hidden message-only window of this layer, so emptying it makes that window the owner and the
// data stays after the call. Text placed here is also marked to stay out of the clipboard
// history and cloud sync: what this program copies is a secret.
// Erasing only the program's own copy compares the clipboard's sequence number with the one
// right after that copy.
// Conversions between UTF-8 and the clipboard's UTF-16 are made in the clipboard's memory or in
// SecretBytes, so no wide copy of the text is left anywhere else.
// Leaves out: delayed rendering, and other text formats than CF_UNICODETEXT (Windows makes
// CF_TEXT and CF_OEMTEXT from it for those who ask).
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string_view>

#include "platform/Clipboard.h"
#include "platform/ClipboardText.h"

namespace {

// Another program holding the clipboard open (a clipboard manager copying what changed) lets
// go within milliseconds; the frame waits at most this long for it.
constexpr int openAttempts = 20;
constexpr DWORD attemptPauseMs = 5;

HGLOBAL globalCopy(const void* data, std::size_t size) {
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (memory == nullptr) return nullptr;
    void* target = ::GlobalLock(memory);
    if (target == nullptr) {
        ::GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(target, data, size);
    ::GlobalUnlock(memory);
    return memory;
}

// Memory the clipboard did not take still holds the text.
void freeWiped(HGLOBAL memory, std::size_t size) {
    if (void* bytes = ::GlobalLock(memory)) {
        ::SecureZeroMemory(bytes, size);
        ::GlobalUnlock(memory);
    }
    ::GlobalFree(memory);
}

class Win32Clipboard final : public Clipboard {
public:
    Win32Clipboard() = default;
    Win32Clipboard(const Win32Clipboard&) = delete;
    Win32Clipboard& operator=(const Win32Clipboard&) = delete;
    ~Win32Clipboard() override {
        if (owner != nullptr) ::DestroyWindow(owner);
    }

    bool setText(const SecretBytes& bytes) override {
        // UTF-8 as its characters; other 8-bit text as Latin-1, each byte the character of the
        // same value. The wide form is made in place in the clipboard's memory.
        const std::string_view source = bytes.view();
        const bool utf8 = ClipboardText::isUtf8(source);
        std::size_t units = source.size();
        if (utf8) {
            units = 0;
            for (std::size_t at = 0; at < source.size();) units += ClipboardText::nextPoint(source, at) >= 0x10000 ? 2 : 1;
        }
        const std::size_t size = (units + 1) * sizeof(wchar_t);
        // Made before the clipboard is emptied, so a failure here leaves it as it was.
        HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, size);
        if (memory == nullptr) return false;
        auto* text = static_cast<wchar_t*>(::GlobalLock(memory));
        if (text == nullptr) {
            ::GlobalFree(memory);
            return false;
        }
        std::size_t unit = 0;
        for (std::size_t at = 0; at < source.size();) {
            if (!utf8) {
                text[unit++] = static_cast<wchar_t>(static_cast<unsigned char>(source[at++]));
                continue;
            }
            char32_t point = ClipboardText::nextPoint(source, at);
            if (point >= 0x10000) {
                point -= 0x10000;
                text[unit++] = static_cast<wchar_t>(0xD800 + (point >> 10));
                text[unit++] = static_cast<wchar_t>(0xDC00 + (point & 0x3FF));
            } else {
                text[unit++] = static_cast<wchar_t>(point);
            }
        }
        text[unit] = L'\0';
        ::GlobalUnlock(memory);
        if (!open()) {
            freeWiped(memory, size);
            return false;
        }
        ::EmptyClipboard();
        const bool placed = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        if (!placed) freeWiped(memory, size);
        if (placed) markPrivate();
        ::CloseClipboard();
        placedSequence = placed ? ::GetClipboardSequenceNumber() : 0;
        return placed;
    }

    // The text is converted straight from the clipboard's memory into into; a surrogate without
    // its partner becomes U+FFFD.
    Read getText(SecretBytes& into, std::size_t limit, std::size_t& found) override {
        into.clear();
        found = 0;
        if (!open()) return Read::failed;
        Read result = Read::empty;
        if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
                const std::size_t units = ::wcsnlen(chars, ::GlobalSize(data) / sizeof(wchar_t));
                const auto each = [&](auto&& take) {
                    for (std::size_t i = 0; i < units; ++i) {
                        char32_t point = static_cast<unsigned short>(chars[i]);
                        if (point >= 0xD800 && point < 0xE000) {
                            const char32_t low = i + 1 < units ? static_cast<unsigned short>(chars[i + 1]) : 0;
                            if (point < 0xDC00 && low >= 0xDC00 && low < 0xE000) {
                                point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
                                ++i;
                            } else {
                                point = 0xFFFD;
                            }
                        }
                        take(point);
                    }
                };
                each([&](char32_t point) { found += ClipboardText::utf8Length(point); });
                if (found > limit) {
                    result = Read::tooLarge;
                } else if (found > 0) {
                    into.reserve(found);
                    each([&](char32_t point) { ClipboardText::appendUtf8(into, point); });
                    result = Read::text;
                }
                ::GlobalUnlock(data);
            } else {
                result = Read::failed;
            }
        }
        ::CloseClipboard();
        return result;
    }

    bool clear() override {
        if (!open()) return false;
        const bool emptied = ::EmptyClipboard() != 0;
        ::CloseClipboard();
        if (emptied) placedSequence = 0;
        return emptied;
    }

    // Every change of the clipboard, by any program, moves its sequence number on: the number
    // read right after the copy says whether the clipboard still holds it.
    // While the clipboard is open nobody else changes it, so the number is compared again then.
    bool clearIfOwn() override {
        if (placedSequence != 0 && ::GetClipboardSequenceNumber() != placedSequence) placedSequence = 0;
        if (placedSequence == 0) return true;
        if (!open()) return false;
        bool cleared = true;
        if (::GetClipboardSequenceNumber() == placedSequence) cleared = ::EmptyClipboard() != 0;
        ::CloseClipboard();
        if (cleared) placedSequence = 0;
        return cleared;
    }

private:
    bool open() {
        if (owner == nullptr) {
            owner = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      ::GetModuleHandleW(nullptr), nullptr);
            if (owner == nullptr) return false;
        }
        for (int attempt = 0; attempt < openAttempts; ++attempt) {
            if (::OpenClipboard(owner)) return true;
            ::Sleep(attemptPauseMs);
        }
        return false;
    }

    // The formats Windows' clipboard history and cloud clipboard look for before they keep a copy.
    static void markPrivate() {
        static const UINT exclude = ::RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing");
        static const UINT history = ::RegisterClipboardFormatW(L"CanIncludeInClipboardHistory");
        static const UINT cloud = ::RegisterClipboardFormatW(L"CanUploadToCloudClipboard");
        const DWORD no = 0;
        for (UINT format : {exclude, history, cloud}) {
            if (format == 0) continue;
            HGLOBAL memory = globalCopy(&no, sizeof no);
            if (memory != nullptr && ::SetClipboardData(format, memory) == nullptr) ::GlobalFree(memory);
        }
    }

    HWND owner = nullptr;
    // The clipboard's sequence number right after the last copy; 0 when nothing of ours is there.
    DWORD placedSequence = 0;
};

}  // namespace

std::unique_ptr<Clipboard> makeSystemClipboard() { return std::make_unique<Win32Clipboard>(); }
