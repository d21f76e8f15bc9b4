/*
 * Checks the Clipboard interface against the real system clipboard, with raw Win32 calls as the
 * independent other side. Copies made through setText are read back by clipboardText and
 * privacyFormats, and text put there by placeByOtherProgram is read through paste, so both
 * directions are covered. Holder keeps the clipboard open on a second thread to provoke retries
 * and failures. The tests share this one clipboard, so each sets the content it relies on first,
 * and each helper closes it again before the interface under test needs it.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clipboard.h"

namespace {

// Others open the clipboard for a moment too (Wine's bridge to the X selection does after each
// change), so whoever here needs it open tries until it is, for at most 30 s.
bool openClipboardWithin30s(HWND window) {
    const ULONGLONG deadline = ::GetTickCount64() + 30000;
    // The clipboard is tried before the time is looked at, so at least one attempt is made.
    while (!::OpenClipboard(window)) {
        if (::GetTickCount64() >= deadline) return false;
        ::Sleep(1);
    }
    return true;
}

// What the clipboard holds as CF_UNICODETEXT; "(none)" when it holds no text.
std::wstring clipboardText() {
    // A text no test expects, so a clipboard that can't be opened fails the comparison instead of
    // passing as "(none)".
    if (!openClipboardWithin30s(nullptr)) return L"(the clipboard stayed open elsewhere)";
    std::wstring text = L"(none)";
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
            // The block may be larger than the text and need not end in a zero, so the search for
            // the terminator stops at the block's size.
            text.assign(chars, ::wcsnlen(chars, ::GlobalSize(data) / sizeof(wchar_t)));
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

// Another program places text, as CF_UNICODETEXT only.
void placeByOtherProgram(const std::wstring& text) {
    // ASSERT macros return without a value, so this helper has to be void; a failure ends the
    // helper, not the test calling it.
    ASSERT_TRUE(openClipboardWithin30s(nullptr));
    ::EmptyClipboard();
    // One more unit for the terminator: "someone else's" has 14 characters, so 15 * 2 = 30 bytes.
    const std::size_t size = (text.size() + 1) * sizeof(wchar_t);
    // SetClipboardData requires movable memory, which has to be locked to get a pointer for the
    // copy.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(::GlobalLock(memory), text.c_str(), size);
    ::GlobalUnlock(memory);
    // From a successful call on, the system owns the memory, so it is not freed here.
    ASSERT_NE(::SetClipboardData(CF_UNICODETEXT, memory), nullptr);
    ::CloseClipboard();
}

// The DWORD each of the formats that keep a copy out of the monitor, the history and the cloud
// clipboard holds; -1 for one that is missing.
std::vector<long long> privacyFormats() {
    std::vector<long long> values;
    // The empty list differs from the three zeros expected, so a failed open shows up.
    if (!openClipboardWithin30s(nullptr)) return values;
    for (const wchar_t* name :
         {L"ExcludeClipboardContentFromMonitorProcessing", L"CanIncludeInClipboardHistory", L"CanUploadToCloudClipboard"}) {
        // A DWORD widened to long long is never negative, so -1 can't be mistaken for a held
        // value. It also stays for a block too small for a DWORD.
        long long value = -1;
        // Registering a name already registered returns the same format number, which is how the
        // formats are found by name.
        if (HANDLE data = ::GetClipboardData(::RegisterClipboardFormatW(name))) {
            if (const auto* held = static_cast<const DWORD*>(::GlobalLock(data))) {
                if (::GlobalSize(data) >= sizeof(DWORD)) value = *held;
                ::GlobalUnlock(data);
            }
        }
        values.push_back(value);
    }
    ::CloseClipboard();
    return values;
}

// About size bytes of UTF-8 in several scripts (one to four bytes a character), and the same text
// as UTF-16.
struct Both {
    std::string utf8;
    std::wstring wide;
};
Both manyScripts(std::size_t size) {
    const Both words[] = {{"plain ", L"plain "},
                          {"caf\xC3\xA9 ", L"caf\u00e9 "},
                          {"\xE6\xBC\xA2\xE5\xAD\x97\n", L"\u6f22\u5b57\n"},
                          {"\xF0\x9F\x98\x80 ", L"\U0001F600 "}};
    Both text;
    // One round of the four words adds 24 bytes and 17 UTF-16 units. Words are added whole, so the
    // text may pass size: for 1000000, 41666 rounds give 999984 bytes and three more words end at
    // 1000003.
    for (std::size_t i = 0; text.utf8.size() < size; ++i) {
        text.utf8 += words[i % 4].utf8;
        text.wide += words[i % 4].wide;
    }
    return text;
}

struct Pasted {
    Clipboard::Read read;
    std::string text;
    std::size_t found;
};
Pasted paste(Clipboard& clipboard, std::size_t limit = 4u << 20) {
    // Both outputs start with values no test expects, so a getText that leaves them untouched is
    // noticed.
    SecretBytes into("left from before");
    std::size_t found = 12345;
    const Clipboard::Read read = clipboard.getText(into, limit, found);
    return {read, std::string(into.view()), found};
}

// Another program's window holding the clipboard open until released.
class Holder {
public:
    Holder() {
        thread = std::thread([this] {
            const HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            holding = openClipboardWithin30s(window);
            // Set after holding, so once the constructor has seen opened, holding has its final
            // value.
            opened = true;
            while (!release) ::Sleep(1);
            // Closed on the thread that opened it, as Windows requires; the window too must be
            // destroyed by its own thread.
            if (holding) ::CloseClipboard();
            ::DestroyWindow(window);
        });
        while (!opened) ::Sleep(1);
    }
    ~Holder() { stop(); }
    // Returns only when the clipboard is closed. The joinable check lets the destructor call it
    // again after a test has.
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
    // E9 FF is not valid UTF-8, so these bytes are expected one by one as U+00E9 and U+00FF.
    ASSERT_TRUE(clipboard->setText("Tq*Y v%^&|\"'\xE9\xFF"));
    EXPECT_EQ(clipboardText(), L"Tq*Y v%^&|\"'\u00e9\u00ff");
    ASSERT_TRUE(clipboard->setText(""));
    // Empty text is still text: a missing format would read as "(none)".
    EXPECT_EQ(clipboardText(), L"");
}

TEST(ClipboardWin32Test, ClearEmptiesTextOtherProgramsPut) {
    placeByOtherProgram(L"someone else's");
    ASSERT_EQ(clipboardText(), L"someone else's");

    // This object has copied nothing itself, so clear can't depend on owning the content.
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
    // Read after the block, since clipboardText would itself wait for the holder. The old text
    // shows that the refused calls emptied nothing.
    EXPECT_EQ(clipboardText(), L"before");

    // A holder that lets go within the retry time does not make the copy fail.
    Holder brief;
    ASSERT_TRUE(brief.holding);
    std::thread releaser([&] {
        ::Sleep(20);
        brief.stop();
    });
    EXPECT_TRUE(clipboard->setText("after"));
    // Joined before brief goes out of scope, so its destructor can't run stop alongside this
    // thread.
    releaser.join();
    EXPECT_EQ(clipboardText(), L"after");
}

TEST(ClipboardWin32Test, Utf8OfEverySizeArrivesAsItsCharactersMarkedPrivate) {
    const Both large = manyScripts(1000000);
    const struct {
        const char* name;
        std::string bytes;
        std::wstring read;
    } cases[] = {
        {"multibyte", "\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87 \xE2\x82\xAC \xF0\x9F\x98\x80",
         L"\u041a\u043b\u044e\u0447 \u20ac \U0001F600"},
        {"1 MB in several scripts", large.utf8, large.wide},
        {"a generated password", "Tq*Y v%^&|", L"Tq*Y v%^&|"},
    };
    const auto clipboard = makeSystemClipboard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(clipboard->setText(c.bytes));
        const std::wstring read = clipboardText();
        EXPECT_EQ(read.size(), c.read.size());
        // Compared as a bool, so a mismatch doesn't print a megabyte of text.
        EXPECT_TRUE(read == c.read) << "the text read differs";
        EXPECT_EQ(privacyFormats(), (std::vector<long long>{0, 0, 0}));
        // And back: the vault's paste reads the same bytes.
        const Pasted pasted = paste(*clipboard);
        EXPECT_EQ(pasted.read, Clipboard::Read::text);
        EXPECT_TRUE(pasted.text == c.bytes) << "the text pasted differs";
    }
    // Gone at the lock, also a large copy.
    ASSERT_TRUE(clipboard->clearIfOwn());
    EXPECT_EQ(clipboardText(), L"(none)");
}

TEST(ClipboardWin32Test, APasteReadsWhatAnotherProgramPlacedAsUtf8) {
    const Both large = manyScripts(1000000);
    const struct {
        const char* name;
        std::wstring placed;  // L"(none)": an empty clipboard
        std::size_t limit;
        Clipboard::Read read;
        // A lone surrogate is expected as U+FFFD, the bytes EF BF BD. That literal is split before
        // "b", which the hex escape would otherwise take as another digit.
        std::string text;
        // The full length in UTF-8 bytes, also when the text is refused as too large. "multibyte"
        // gives 4 + 1 + 2 + 1 + 4 = 12. A text exactly as long as the limit is accepted.
        std::size_t found;
    } cases[] = {
        {"multibyte", L"\u03b1\u03b2 \u05d0 \U0001F600", 100, Clipboard::Read::text,
         "\xCE\xB1\xCE\xB2 \xD7\x90 \xF0\x9F\x98\x80", 12},
        {"1 MB", large.wide, large.utf8.size(), Clipboard::Read::text, large.utf8, large.utf8.size()},
        {"1 MB, one byte over the limit", large.wide, large.utf8.size() - 1, Clipboard::Read::tooLarge, "",
         large.utf8.size()},
        {"a surrogate without its partner", std::wstring(L"a") + wchar_t(0xD800) + L"b", 100, Clipboard::Read::text,
         "a\xEF\xBF\xBD" "b", 5},
        {"empty text", L"", 100, Clipboard::Read::empty, "", 0},
        {"no text at all", L"(none)", 100, Clipboard::Read::empty, "", 0},
    };
    const auto clipboard = makeSystemClipboard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.placed == L"(none)") {
            ASSERT_TRUE(clipboard->clear());
        } else {
            placeByOtherProgram(c.placed);
        }
        const Pasted pasted = paste(*clipboard, c.limit);
        EXPECT_EQ(pasted.read, c.read);
        EXPECT_TRUE(pasted.text == c.text) << "the text pasted differs";
        EXPECT_EQ(pasted.found, c.found);
    }
}

TEST(ClipboardWin32Test, APasteWhileAnotherHolderKeepsTheClipboardOpenFails) {
    const auto clipboard = makeSystemClipboard();
    ASSERT_TRUE(clipboard->setText("kept"));
    {
        Holder holder;
        ASSERT_TRUE(holder.holding);
        const Pasted pasted = paste(*clipboard);
        EXPECT_EQ(pasted.read, Clipboard::Read::failed);
        // paste starts with a filled buffer, so empty text here means the failed read cleared it.
        EXPECT_EQ(pasted.text, "");
    }
    EXPECT_EQ(paste(*clipboard).text, "kept");
}

}  // namespace
