#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>

#include "platform/Clipboard.h"

namespace {

// Others open the clipboard for a moment too (Wine's bridge to the X selection does after each
// change), so whoever here needs it open tries until it is, for at most 30 s.
bool openClipboardWithin30s(HWND window) {
    const ULONGLONG deadline = ::GetTickCount64() + 30000;
    while (!::OpenClipboard(window)) {
        if (::GetTickCount64() >= deadline) return false;
        ::Sleep(1);
    }
    return true;
}

// What the clipboard holds as CF_UNICODETEXT; "(none)" when it holds no text.
std::wstring clipboardText() {
    if (!openClipboardWithin30s(nullptr)) return L"(the clipboard stayed open elsewhere)";
    std::wstring text = L"(none)";
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
            text.assign(chars, ::wcsnlen(chars, ::GlobalSize(data) / sizeof(wchar_t)));
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

// Another program's window holding the clipboard open until released.
class Holder {
public:
    Holder() {
        thread = std::thread([this] {
            const HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            holding = openClipboardWithin30s(window);
            opened = true;
            while (!release) ::Sleep(1);
            if (holding) ::CloseClipboard();
            ::DestroyWindow(window);
        });
        while (!opened) ::Sleep(1);
    }
    ~Holder() { stop(); }
    void stop() {
        release = true;
        if (thread.joinable()) thread.join();
    }
    std::atomic<bool> holding{false};

private:
    std::atomic<bool> opened{false}, release{false};
    std::thread thread;
};

TEST(ClipboardWin32Test, BytesArriveAsTheCharactersOfTheSameValue) {
    const auto clipboard = makeSystemClipboard();
    ASSERT_TRUE(clipboard->setText("Tq*Y v%^&|\"'\xE9\xFF"));
    EXPECT_EQ(clipboardText(), L"Tq*Y v%^&|\"'\u00e9\u00ff");
    ASSERT_TRUE(clipboard->setText(""));
    EXPECT_EQ(clipboardText(), L"");
}

TEST(ClipboardWin32Test, ClearEmptiesTextOtherProgramsPut) {
    ASSERT_TRUE(openClipboardWithin30s(nullptr));
    ::EmptyClipboard();
    const wchar_t other[] = L"someone else's";
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, sizeof other);
    std::memcpy(::GlobalLock(memory), other, sizeof other);
    ::GlobalUnlock(memory);
    ASSERT_NE(::SetClipboardData(CF_UNICODETEXT, memory), nullptr);
    ::CloseClipboard();
    ASSERT_EQ(clipboardText(), L"someone else's");

    ASSERT_TRUE(makeSystemClipboard()->clear());
    EXPECT_EQ(clipboardText(), L"(none)");
}

TEST(ClipboardWin32Test, WaitsBrieflyForAnotherHolderThenGivesUpLeavingTheOldText) {
    const auto clipboard = makeSystemClipboard();
    ASSERT_TRUE(clipboard->setText("before"));
    {
        Holder holder;
        ASSERT_TRUE(holder.holding);
        EXPECT_FALSE(clipboard->setText("after"));
        EXPECT_FALSE(clipboard->clear());
    }
    EXPECT_EQ(clipboardText(), L"before");

    // A holder that lets go within the retry time does not make the copy fail.
    Holder brief;
    ASSERT_TRUE(brief.holding);
    std::thread releaser([&] {
        ::Sleep(20);
        brief.stop();
    });
    EXPECT_TRUE(clipboard->setText("after"));
    releaser.join();
    EXPECT_EQ(clipboardText(), L"after");
}

}  // namespace
