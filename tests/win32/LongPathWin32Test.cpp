/*
 * Checks how paths are turned into the form that Windows needs beyond its usual length limit, and
 * back again. The first two tests compare strings through Win32Path::toSystem and fromSystem
 * without touching a disk. The LongFolder tests then build a real tree deeper than 300 characters
 * and save, read and list documents in it, which shows that the converted paths work with the rest
 * of the platform code.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/DirectoryLister.h"
#include "platform/DurableFile.h"
#include "platform/Paths.h"
#include "platform/win32/LongPathWin32.h"
#include "platform/win32/TextWin32.h"
#include "win32/FolderTreeWin32.h"

namespace {

// Converts and brings the result back to UTF-8, so expected values can be written as plain
// strings.
std::string asSystem(const std::string& path) {
    std::wstring out;
    EXPECT_TRUE(Win32Path::toSystem(path, out)) << path;
    return Win32Text::toUtf8(out);
}

// "C:\aaa...a" of length characters in all.
std::string driveLong(std::size_t length) { return "C:\\" + std::string(length - 3, 'a'); }

// Wine does not hold paths to 260 characters as Windows does, so the forms themselves are
// checked here; the folders below then show that the long ones work.
TEST(LongPathWin32Test, LongAbsolutePathsTakeThePrefixedForm) {
    const std::string p = "\\\\?\\";
    struct Row {
        const char* name;
        std::string path;
        std::string expected;
    } const rows[] = {
        {"short", "C:\\Notes\\plan.txt", "C:\\Notes\\plan.txt"},
        {"short with slashes", "C:/Notes/plan.txt", "C:/Notes/plan.txt"},
        {"247 characters", driveLong(247), driveLong(247)},
        {"248 characters: a folder's limit", driveLong(248), p + driveLong(248)},
        {"exactly 259 characters", driveLong(259), p + driveLong(259)},
        {"exactly 260 characters", driveLong(260), p + driveLong(260)},
        {"300 characters", driveLong(300), p + driveLong(300)},
        {"300 with slashes and dots", "C:/x/../" + std::string(297, 'a'), p + driveLong(300)},
        {"UNC of 300", "\\\\server\\share\\" + std::string(285, 'u'),
         p + "UNC\\server\\share\\" + std::string(285, 'u')},
        {"short UNC", "\\\\server\\share\\x.txt", "\\\\server\\share\\x.txt"},
        {"drive-relative, short", "C:plan.txt", "C:plan.txt"},
        {"already prefixed", p + driveLong(300), p + driveLong(300)},
        {"a device", "\\\\.\\COM1", "\\\\.\\COM1"},
        {"non-ASCII, long", "C:\\" + std::string(200, 'a') + "\\Jos\xC3\xA9\\" + std::string(60, 'b'),
         p + "C:\\" + std::string(200, 'a') + "\\Jos\xC3\xA9\\" + std::string(60, 'b')},
    };
    // The prefix starts at 248, not 260, because a folder can't be created at that length without
    // it. Windows takes a prefixed path literally, so slashes and dot folders must be resolved
    // first: "C:/x/../" and 297 letters become "C:\" and the same letters, 300 characters in all.
    // A UNC path swaps its two leading backslashes for "UNC\" after the prefix.
    for (const Row& row : rows) EXPECT_EQ(asSystem(row.path), row.expected) << row.name;

    // Resolved against drive C's current folder first: the prefix turns that resolution off.
    const std::string relative = asSystem("C:" + std::string(300, 'r'));
    // The current folder differs between machines, so only the start and the end of the result are
    // compared.
    EXPECT_EQ(relative.rfind(p + "C:\\", 0), 0u) << relative;
    EXPECT_EQ(relative.substr(relative.size() - 301), "\\" + std::string(300, 'r'));

    std::wstring ignored;
    // A path that isn't valid UTF-8 is refused, not converted with a substitute character that
    // could name another file.
    EXPECT_FALSE(Win32Path::toSystem("C:\\\xFF.txt", ignored));
}

TEST(LongPathWin32Test, PathsFromTheSystemLoseThePrefixUnlessTheyNeedIt) {
    const std::wstring p = L"\\\\?\\";
    struct Row {
        const char* name;
        std::wstring path;
        std::string expected;
    } const rows[] = {
        {"drive", p + L"C:\\Notes\\plan.txt", "C:\\Notes\\plan.txt"},
        {"UNC", p + L"UNC\\server\\share\\x.txt", "\\\\server\\share\\x.txt"},
        {"usual form", L"C:\\Notes", "C:\\Notes"},
        {"long", p + L"C:\\" + std::wstring(300, L'a'), "\\\\?\\C:\\" + std::string(300, 'a')},
        {"a name ending in a dot", p + L"C:\\Notes\\odd.", "\\\\?\\C:\\Notes\\odd."},
        {"a folder ending in a space", p + L"C:\\odd \\x", "\\\\?\\C:\\odd \\x"},
        {"dot folders", p + L"C:\\a\\.\\b", "C:\\a\\.\\b"},
    };
    // The prefix stays where dropping it would name something else. Windows strips a final dot or
    // space from a name in the usual form, so "C:\Notes\odd." without its prefix would open "odd".
    // The 303-character path keeps it for its length.
    for (const Row& row : rows) EXPECT_EQ(Win32Path::fromSystem(row.path), row.expected) << row.name;
}

// Builds a chain of nested folders below top, with folder as the deepest. Both are kept in the
// usual form without a prefix, so the code under test has to add it.
class LongFolder : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t base[MAX_PATH + 1] = {};
        ASSERT_NE(::GetTempPathW(MAX_PATH + 1, base), 0u);
        top = Win32Text::toUtf8(std::wstring(base)) + "lv-long-" + std::to_string(::GetCurrentProcessId());
        folder = top;
        // Folders of 60 characters each until the path is past 300.
        while (folder.size() < 320) {
            // Each level adds 61 characters with its separator. From a top of 50 the path grows
            // through 111, 172, 233 and 294 to 355, where the loop stops. The letter depends on
            // the length so far, so levels get different names.
            folder = Paths::join(folder, std::string(60, static_cast<char>('a' + folder.size() % 26)));
        }
        std::string made = top;
        ASSERT_TRUE(::CreateDirectoryW(wide(made).c_str(), nullptr)) << made;
        // CreateDirectoryW makes only the last folder of a path, so the chain is created from the
        // top down. The search starts past the separator after made; at the last level it finds
        // none, and substr then returns the whole of folder, which ends the loop.
        while (made.size() < folder.size()) {
            made = folder.substr(0, folder.find('\\', made.size() + 1));
            ASSERT_TRUE(::CreateDirectoryW(wide(made).c_str(), nullptr)) << ::GetLastError();
        }
    }
    // Works through the tree from the inside out, since Windows removes only empty folders.
    void TearDown() override { removeAll(top); }

    static std::wstring wide(const std::string& path) { return FolderTree::wide(path); }
    static void removeAll(const std::string& path) { FolderTree::removeAll(path); }
    std::vector<std::string> listed(const std::string& at) {
        std::vector<DirectoryItem> items;
        EXPECT_TRUE(makeSystemDirectoryLister()->list(at, items)) << at;
        std::vector<std::string> names;
        for (const DirectoryItem& item : items) {
            if (item.name != "." && item.name != "..") names.push_back(item.name);
        }
        // Sorted because a listing's order depends on the file system.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string top;
    std::string folder;
};

TEST_F(LongFolder, DocumentsBeyond300CharactersListOpenAndSave) {
    ASSERT_GT(folder.size(), 300u);
    const std::string document = Paths::join(folder, "notes.txt");
    std::string error, content;
    ASSERT_TRUE(DurableFile::write(document, "first", error)) << error;
    // The first write creates the document and this one replaces it, which are different steps
    // underneath, and both must cope with the long path.
    ASSERT_TRUE(DurableFile::write(document, "second", error)) << error;
    EXPECT_EQ(DurableFile::readRegular(document, 100, content, error), DurableFile::ReadResult::read) << error;
    EXPECT_EQ(content, "second");
    EXPECT_EQ(listed(folder), std::vector<std::string>{"notes.txt"});
    // A prefixed path doesn't accept forward slashes, so the trailing one has to be dealt with
    // before listing.
    EXPECT_EQ(listed(folder + "/"), std::vector<std::string>{"notes.txt"});

    // A document whose own path fits but whose temporary name (8 characters more) does not.
    const std::string shortFolder = Paths::join(top, std::string(240 - top.size() - 1, 'f'));
    ASSERT_TRUE(::CreateDirectoryW(wide(shortFolder).c_str(), nullptr)) << ::GetLastError();
    // shortFolder is exactly 240 characters, so a separator and 14 letters make 255. The temporary
    // name beside it comes to 263, past the 259 that fit without the prefix, so a save fails
    // unless that path is converted too.
    const std::string fits = Paths::join(shortFolder, std::string(255 - shortFolder.size() - 1, 'n'));
    ASSERT_EQ(fits.size(), 255u);
    for (const char* text : {"one", "two"}) {
        ASSERT_TRUE(DurableFile::write(fits, text, error)) << error;
        EXPECT_EQ(DurableFile::readRegular(fits, 100, content, error), DurableFile::ReadResult::read) << error;
        EXPECT_EQ(content, text);
    }
}

}  // namespace
