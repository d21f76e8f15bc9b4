/*
 * Tests the system directory lister on real folders, with names that are awkward for encodings,
 * command lines or simple string handling. The fixture makes a temporary folder for each test and
 * removes it afterwards. Files are created through wide Win32 calls and then looked up in the
 * listing under their UTF-8 names, so the conversion is tested along with the listing. The last
 * test reads drive roots instead and needs no folder of its own.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>

#include "platform/DirectoryLister.h"
#include "platform/win32/TextWin32.h"

namespace {

// A fresh folder under the system's temporary folder, removed with everything in it.
class HostileFolder : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t base[MAX_PATH + 1] = {};
        ASSERT_NE(::GetTempPathW(MAX_PATH + 1, base), 0u);
        // The temporary path already ends with a backslash. The process id keeps test programs
        // running at the same time apart, and creating the folder fails if it is left over.
        folder = std::wstring(base) + L"lv-list-" + std::to_wstring(::GetCurrentProcessId());
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    }
    void TearDown() override { removeTree(folder); }

    // Works from the bottom up, since Windows removes a folder only when it is empty. The search
    // handle is closed first because it would keep the folder in use.
    static void removeTree(const std::wstring& path) {
        WIN32_FIND_DATAW found{};
        const HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                // Following these would recurse into the same folder or its parent. In a do-while
                // loop, continue still evaluates the condition, so the search moves on.
                if (name == L"." || name == L"..") continue;
                const std::wstring child = path + L"\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) removeTree(child);
                else ::DeleteFileW(child.c_str());
            } while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
        ::RemoveDirectoryW(path.c_str());
    }

    // CREATE_NEW refuses an existing name, so two entries that collide are noticed. The assertion
    // leaves this helper only, not the calling test.
    void makeFile(const std::wstring& name) {
        const HANDLE file = ::CreateFileW((folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << Win32Text::toUtf8(name);
        ::CloseHandle(file);
    }

    std::map<std::string, DirectoryItem> listed(const std::string& path) {
        std::vector<DirectoryItem> items;
        EXPECT_TRUE(makeSystemDirectoryLister()->list(path, items)) << path;
        std::map<std::string, DirectoryItem> byName;
        for (const DirectoryItem& item : items) byName[item.name] = item;
        // The map keeps one item per name, so a smaller size than the vector's gives away a
        // duplicate.
        EXPECT_EQ(byName.size(), items.size()) << "a name was listed twice";
        return byName;
    }

    std::wstring folder;
};

TEST_F(HostileFolder, NamesArriveAsUtf8WithTheirKinds) {
    struct Entry {
        std::wstring name;
        bool isFolder;
        bool executable;
    };
    // The expected flags show the rule: a file counts as executable by its .exe or .com ending in
    // either case, scripts do not, and a folder does not even when its name ends in .exe.
    const Entry entries[] = {
        {L"na\u00efve \u00fc.txt", false, false},
        {L"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u65e5\u672c.txt", false, false},
        {L"a & b.exe", false, true},
        {L"100% ^caret; it's.txt", false, false},  // | < > : " ? * are not allowed in names
        {L"it's %PATH%.COM", false, true},
        {L"SETUP.EXE", false, true},
        {L"run & calc.bat", false, false},  // needs the interpreter: not a program here
        {L"tool.cmd", false, false},
        {L"emoji \U0001F600", false, false},
        {L"sub dir & more", true, false},
        {L"folder.exe", true, false},
    };
    for (const Entry& e : entries) {
        if (e.isFolder) ASSERT_TRUE(::CreateDirectoryW((folder + L"\\" + e.name).c_str(), nullptr));
        else makeFile(e.name);
    }

    // The path is given with and without a closing backslash, and both must give the same listing.
    for (const std::string& path : {Win32Text::toUtf8(folder), Win32Text::toUtf8(folder) + "\\"}) {
        const auto byName = listed(path);
        // The 11 entries plus "." and ".." make 13.
        ASSERT_EQ(byName.size(), std::size(entries) + 2) << path;
        EXPECT_EQ(byName.at(".").kind, ItemKind::Folder);
        EXPECT_EQ(byName.at("..").kind, ItemKind::Folder);
        for (const Entry& e : entries) {
            const std::string name = Win32Text::toUtf8(e.name);
            ASSERT_EQ(byName.count(name), 1u) << name;
            EXPECT_EQ(byName.at(name).kind, e.isFolder ? ItemKind::Folder : ItemKind::File) << name;
            EXPECT_EQ(byName.at(name).executable, e.executable) << name;
        }
    }
}

TEST_F(HostileFolder, ANameThatIsNoValidUtf16StillOpensFromItsListedName) {
    // 0xD800 is the first half of a surrogate pair; without the second half it stands for no
    // character, and strict UTF-8 has no form for it.
    const std::wstring name = std::wstring(L"lone ") + static_cast<wchar_t>(0xD800) + L".txt";
    const HANDLE file = ::CreateFileW((folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // NTFS stores any 16-bit units; Wine keeps names as UTF-8 on the Unix side and refuses this one.
    if (file == INVALID_HANDLE_VALUE) GTEST_SKIP() << "this file system can't hold a lone surrogate";
    ::CloseHandle(file);
    const auto byName = listed(Win32Text::toUtf8(folder));
    // The file itself, "." and "..".
    ASSERT_EQ(byName.size(), 3u);
    std::string listedName;
    for (const auto& entry : byName) {
        if (entry.first != "." && entry.first != "..") listedName = entry.first;
    }
    std::wstring back;
    // The listed name goes back through the conversion and must reach the file on disk. A
    // replacement character in its place would give a path that does not exist.
    ASSERT_TRUE(Win32Text::toWide(Win32Text::toUtf8(folder) + "\\" + listedName, back));
    EXPECT_NE(::GetFileAttributesW(back.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(HostileFolder, FoldersThatCantBeListedFail) {
    // The first failing call has to remove this entry, so old items can't pass for the contents of
    // the missing folder.
    std::vector<DirectoryItem> items{{"stale", ItemKind::File, false}};
    const auto lister = makeSystemDirectoryLister();
    EXPECT_FALSE(lister->list(Win32Text::toUtf8(folder) + "\\missing", items));
    EXPECT_TRUE(items.empty());
    makeFile(L"plain.txt");
    EXPECT_FALSE(lister->list(Win32Text::toUtf8(folder) + "\\plain.txt", items));
    // The byte 0xFF does not occur in UTF-8, so this path can't be converted at all.
    EXPECT_FALSE(lister->list("\xFF\xFE not utf-8", items));
    EXPECT_FALSE(lister->list("", items));
}

// Wine's default prefix has C: (its own drive_c) and Z: (the Unix root).
TEST(DirectoryListerWin32Test, DriveRootsHaveNoDotEntries) {
    // In Win32, "C:" without a backslash means the current folder on that drive. It is listed here
    // with the roots and must likewise show no dot entries.
    for (const char* root : {"C:\\", "Z:\\", "C:"}) {
        std::vector<DirectoryItem> items;
        ASSERT_TRUE(makeSystemDirectoryLister()->list(root, items)) << root;
        EXPECT_FALSE(items.empty()) << root;
        for (const DirectoryItem& item : items) {
            EXPECT_NE(item.name, ".") << root;
            EXPECT_NE(item.name, "..") << root;
        }
    }
    std::vector<DirectoryItem> items;
    ASSERT_TRUE(makeSystemDirectoryLister()->list("C:\\windows", items));
    // An ordinary folder on the same drive does have its parent entry, exactly once, so its
    // absence above belongs to the roots.
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const DirectoryItem& i) { return i.name == ".."; }), 1);
}

}  // namespace
