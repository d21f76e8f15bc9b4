// The Windows clipboard, written as CF_UNICODETEXT. The clipboard is opened for a hidden
// message-only window of this layer, so emptying it makes that window the owner and the data
// stays after the call. Text placed here is also marked to stay out of the clipboard history
// and cloud sync: what this program copies is a password.
// Erasing only the program's own copy compares the clipboard's sequence number with the one
// right after that copy.
// Leaves out: reading the clipboard (the program never reads it) and delayed rendering.
#include <windows.h>

#include <cstring>

#include "platform/Clipboard.h"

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
        // One character per byte: each byte is the code point of the same value. The wide form
        // is made in place in the clipboard's memory, so no other copy is left to wipe.
        const std::size_t size = (bytes.size() + 1) * sizeof(wchar_t);
        // Made before the clipboard is emptied, so a failure here leaves it as it was.
        HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, size);
        if (memory == nullptr) return false;
        auto* text = static_cast<wchar_t*>(::GlobalLock(memory));
        if (text == nullptr) {
            ::GlobalFree(memory);
            return false;
        }
        std::size_t at = 0;
        for (char c : bytes.view()) text[at++] = static_cast<wchar_t>(static_cast<unsigned char>(c));
        text[at] = L'\0';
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
