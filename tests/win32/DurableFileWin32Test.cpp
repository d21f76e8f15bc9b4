#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/DurableFile.h"
#include "platform/Paths.h"
#include "platform/win32/TextWin32.h"

namespace {

class DurableFolder : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t base[MAX_PATH + 1] = {};
        ASSERT_NE(::GetTempPathW(MAX_PATH + 1, base), 0u);
        folder = Win32Text::toUtf8(std::wstring(base)) + "lv-durable-" + std::to_string(::GetCurrentProcessId()) +
                 " & \xC3\xA9%";
        ASSERT_TRUE(::CreateDirectoryW(wide(folder).c_str(), nullptr));
    }
    void TearDown() override {
        for (const std::string& name : names()) {
            ::SetFileAttributesW(wide(folder + "\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(wide(folder + "\\" + name).c_str());
            ::RemoveDirectoryW(wide(folder + "\\" + name).c_str());
        }
        ::RemoveDirectoryW(wide(folder).c_str());
    }

    static std::wstring wide(const std::string& path) {
        std::wstring out;
        EXPECT_TRUE(Win32Text::toWide(path, out));
        return out;
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        WIN32_FIND_DATAW found{};
        const HANDLE search = ::FindFirstFileW(wide(folder + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return out;
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") out.push_back(Win32Text::toUtf8(name));
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
        return out;
    }

    std::string read(const std::string& path) {
        std::string content, error;
        EXPECT_EQ(DurableFile::readRegular(path, 1 << 20, content, error), DurableFile::ReadResult::read) << error;
        return content;
    }

    std::string folder;
};

TEST_F(DurableFolder, WriteCreatesThenReplacesLeavingOnlyTheDocument) {
    const std::string target = Paths::join(folder, "notes \xCE\xB1.txt");
    std::string error;
    ASSERT_TRUE(DurableFile::write(target, Paths::asTextFile("first\n"), error)) << error;
    EXPECT_EQ(read(target), "first\r\n");
    ASSERT_TRUE(DurableFile::write(target, "second", error)) << error;
    EXPECT_EQ(read(target), "second");
    EXPECT_EQ(names(), std::vector<std::string>{"notes \xCE\xB1.txt"});
}

TEST_F(DurableFolder, ReplacedDocumentKeepsItsAttributes) {
    const std::string target = Paths::join(folder, "hidden.txt");
    std::string error;
    ASSERT_TRUE(DurableFile::write(target, "old", error)) << error;
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(::SetFileAttributesW(wide(target).c_str(), kept));
    ASSERT_TRUE(DurableFile::write(target, "new", error)) << error;
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(::GetFileAttributesW(wide(target).c_str()) & kept, kept);
}

TEST_F(DurableFolder, AFailedReplaceKeepsTheOldTextAndLeavesNothingBehind) {
    const std::string target = Paths::join(folder, "locked.txt");
    std::string error;
    ASSERT_TRUE(DurableFile::write(target, "old text", error)) << error;
    // A read-only document can't be replaced.
    ASSERT_TRUE(::SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(DurableFile::write(target, "new text", error));
    EXPECT_NE(error.find("locked.txt"), std::string::npos) << error;
    EXPECT_EQ(read(target), "old text");
    EXPECT_EQ(names(), std::vector<std::string>{"locked.txt"});

    // Held open without sharing by another program: the same.
    ASSERT_TRUE(::SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_NORMAL));
    const HANDLE held = ::CreateFileW(wide(target).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DurableFile::write(target, "new text", error));
    ::CloseHandle(held);
    EXPECT_EQ(read(target), "old text");
    EXPECT_EQ(names(), std::vector<std::string>{"locked.txt"});
}

TEST_F(DurableFolder, PlaceNewNeverReplacesAndStaleTemporariesGo) {
    const std::string taken = Paths::join(folder, "table.txt");
    std::string error, tempPath;
    ASSERT_TRUE(DurableFile::write(taken, "existing", error)) << error;
    ASSERT_TRUE(DurableFile::stage(taken, "staged", tempPath, error)) << error;
    EXPECT_TRUE(DurableFile::isTemporaryNameOf(Paths::fileName(tempPath), taken)) << tempPath;
    EXPECT_EQ(DurableFile::placeNew(tempPath, taken, error), DurableFile::Placement::targetExists);
    EXPECT_EQ(read(taken), "existing");

    // Left behind as if interrupted: the next write of the same document removes it.
    ASSERT_TRUE(DurableFile::write(taken, "again", error)) << error;
    EXPECT_EQ(names(), std::vector<std::string>{"table.txt"});

    ASSERT_TRUE(DurableFile::stage(taken, "fresh", tempPath, error)) << error;
    const std::string fresh = Paths::join(folder, "table_1.txt");
    EXPECT_EQ(DurableFile::placeNew(tempPath, fresh, error), DurableFile::Placement::placed) << error;
    EXPECT_EQ(read(fresh), "fresh");
}

TEST_F(DurableFolder, OnlyRegularFilesAreRead) {
    std::string content, error;
    EXPECT_EQ(DurableFile::readRegular(folder, 100, content, error), DurableFile::ReadResult::notRegular);
    for (const std::string device : {"NUL", "nul.txt", "CON", "COM1", "\\\\.\\NUL"}) {
        EXPECT_EQ(DurableFile::readRegular(Paths::join(folder, device), 100, content, error),
                  DurableFile::ReadResult::notRegular)
            << device;
    }
    EXPECT_EQ(DurableFile::readRegular(Paths::join(folder, "missing.txt"), 100, content, error),
              DurableFile::ReadResult::missing);
    const std::string big = Paths::join(folder, "big.txt");
    ASSERT_TRUE(DurableFile::write(big, std::string(101, 'x'), error)) << error;
    EXPECT_EQ(DurableFile::readRegular(big, 100, content, error), DurableFile::ReadResult::tooLarge);
    EXPECT_TRUE(content.empty());
    EXPECT_EQ(DurableFile::readRegular(big, 101, content, error), DurableFile::ReadResult::read);
    EXPECT_EQ(content.size(), 101u);
}

TEST_F(DurableFolder, RemoveNeverTakesAFolder) {
    const std::string sub = Paths::join(folder, "keep me");
    ASSERT_TRUE(::CreateDirectoryW(wide(sub).c_str(), nullptr));
    EXPECT_EQ(systemDurableIo().remove(sub), -1);
    EXPECT_NE(::GetFileAttributesW(wide(sub).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(systemDurableIo().remove(Paths::join(folder, "missing")), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(DurableFolder, CreateNewNeverTruncatesAnExistingFile) {
    const std::string path = Paths::join(folder, "new & 100%.txt");
    std::string error;
    ASSERT_EQ(systemDurableIo().createNew(path), 0);
    EXPECT_EQ(read(path), "");
    ASSERT_TRUE(DurableFile::write(path, "kept", error)) << error;
    EXPECT_EQ(systemDurableIo().createNew(path), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(read(path), "kept");
    EXPECT_EQ(systemDurableIo().createNew(Paths::join(folder, "no such folder\\x.txt")), -1);
}

}  // namespace
