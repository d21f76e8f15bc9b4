#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "platform/DurableFile.h"
#include "platform/DurableFileSystem.h"
#include "platform/Paths.h"
#include "platform/win32/DurableIoWin32.h"
#include "platform/win32/TextWin32.h"

namespace {

// Gives each test an empty folder of its own and clears it afterwards. The folder is named after
// the process id, so tests in one process reuse the same name one after another: SetUp's
// CreateDirectoryW fails if an earlier TearDown left the folder there.
class DurableFolder : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t base[MAX_PATH + 1] = {};
        ASSERT_NE(::GetTempPathW(MAX_PATH + 1, base), 0u);
        // GetTempPathW ends its answer with a backslash, so the name is appended directly. The
        // spaces, ampersand, percent sign and accented letter put such characters into each path
        // the tests build from this folder.
        folder = Win32Text::toUtf8(std::wstring(base)) + "lv-durable-" + std::to_string(::GetCurrentProcessId()) +
                 " & \xC3\xA9%";
        ASSERT_TRUE(::CreateDirectoryW(wide(folder).c_str(), nullptr));
    }
    void TearDown() override {
        // Each name gets three calls, because names() doesn't tell files from folders. Attributes
        // are reset first, since DeleteFileW refuses a read-only file; then the delete takes a
        // file and the removal takes an empty folder, and the one that doesn't fit simply fails.
        for (const std::string& name : names()) {
            ::SetFileAttributesW(wide(folder + "\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(wide(folder + "\\" + name).c_str());
            ::RemoveDirectoryW(wide(folder + "\\" + name).c_str());
        }
        ::RemoveDirectoryW(wide(folder).c_str());
    }

    // A path that isn't valid UTF-8 is recorded as a test failure, but the caller still gets a
    // string back and carries on.
    static std::wstring wide(const std::string& path) {
        std::wstring out;
        EXPECT_TRUE(Win32Text::toWide(path, out));
        return out;
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        WIN32_FIND_DATAW found{};
        // The search handle must be closed before the folder can be removed, so the only early
        // return is the one where no search was opened. The order of the names is whatever the
        // file system gives.
        const HANDLE search = ::FindFirstFileW(wide(folder + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return out;
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") out.push_back(Win32Text::toUtf8(name));
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
        return out;
    }

    // For files that must be there: anything but a successful read fails the test. The limit is 1
    // << 20, that is 1,048,576 bytes.
    std::string read(const std::string& path) {
        std::string content, error;
        EXPECT_EQ(DurableFile::readRegular(path, 1 << 20, content, error), DurableFile::ReadResult::read) << error;
        return content;
    }

    // What path holds, or "(none)" when there is no such file.
    std::string held(const std::string& path) {
        // Unlike read(), this doesn't fail the test when the file is absent, so it can check for
        // states where absence is the expected result. Other unsuccessful reads give "(none)" too.
        std::string content, error;
        return DurableFile::readRegular(path, 1 << 20, content, error) == DurableFile::ReadResult::read ? content
                                                                                                    : "(none)";
    }

    std::string folder;
};

TEST_F(DurableFolder, WriteCreatesThenReplacesLeavingOnlyTheDocument) {
    const std::string target = Paths::join(folder, "notes \xCE\xB1.txt");
    std::string error;
    // The line ending is changed by asTextFile, not by write: "first\n" reaches the disk as
    // "first\r\n", while "second" below is stored as given.
    ASSERT_TRUE(DurableFile::write(target, Paths::asTextFile("first\n"), error)) << error;
    EXPECT_EQ(read(target), "first\r\n");
    ASSERT_TRUE(DurableFile::write(target, "second", error)) << error;
    EXPECT_EQ(read(target), "second");
    // Comparing the whole listing, rather than looking for the target, also catches temporaries
    // and backups under names the test can't predict.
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
    // Masked with kept, so that other attributes the file system may set don't matter.
    EXPECT_EQ(::GetFileAttributesW(wide(target).c_str()) & kept, kept);
}

TEST_F(DurableFolder, AFailedReplaceKeepsTheOldTextAndLeavesNothingBehind) {
    const std::string target = Paths::join(folder, "locked.txt");
    std::string error;
    ASSERT_TRUE(DurableFile::write(target, "old text", error)) << error;
    // A read-only document can't be replaced.
    ASSERT_TRUE(::SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(DurableFile::write(target, "new text", error));
    // The message has to name the document the user was saving, not just the temporary file.
    EXPECT_NE(error.find("locked.txt"), std::string::npos) << error;
    EXPECT_EQ(read(target), "old text");
    EXPECT_EQ(names(), std::vector<std::string>{"locked.txt"});

    // Held open without sharing by another program: the same.
    ASSERT_TRUE(::SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_NORMAL));
    // A share mode of 0 refuses other opens of the file for as long as this handle lives, even
    // from the same process.
    const HANDLE held = ::CreateFileW(wide(target).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DurableFile::write(target, "new text", error));
    ::CloseHandle(held);
    // Read only after the handle is closed, since this open would have been refused as well.
    EXPECT_EQ(read(target), "old text");
    EXPECT_EQ(names(), std::vector<std::string>{"locked.txt"});
}

TEST_F(DurableFolder, PlaceNewNeverReplacesAndStaleTemporariesGo) {
    const std::string taken = Paths::join(folder, "table.txt");
    std::string error, tempPath;
    ASSERT_TRUE(DurableFile::write(taken, "existing", error)) << error;
    // Staging writes the text under a temporary name and reports its path in tempPath. The
    // document itself is untouched until that file is placed.
    ASSERT_TRUE(DurableFile::stage(taken, "staged", tempPath, error)) << error;
    EXPECT_TRUE(DurableFile::isTemporaryNameOf(Paths::fileName(tempPath), taken)) << tempPath;
    // The taken name is reported as its own result, apart from other failures, so a caller can go
    // on to try another name.
    EXPECT_EQ(DurableFile::placeNew(tempPath, taken, error), DurableFile::Placement::targetExists);
    EXPECT_EQ(read(taken), "existing");

    // Left behind as if interrupted: the next write of the same document removes it.
    ASSERT_TRUE(DurableFile::write(taken, "again", error)) << error;
    EXPECT_EQ(names(), std::vector<std::string>{"table.txt"});

    // Staged for table.txt but placed as table_1.txt: the name a file was staged for doesn't bind
    // where it ends up.
    ASSERT_TRUE(DurableFile::stage(taken, "fresh", tempPath, error)) << error;
    const std::string fresh = Paths::join(folder, "table_1.txt");
    EXPECT_EQ(DurableFile::placeNew(tempPath, fresh, error), DurableFile::Placement::placed) << error;
    EXPECT_EQ(read(fresh), "fresh");
}

TEST_F(DurableFolder, OnlyRegularFilesAreRead) {
    std::string content, error;
    EXPECT_EQ(DurableFile::readRegular(folder, 100, content, error), DurableFile::ReadResult::notRegular);
    // Windows reserves these names for devices, in either letter case, and some versions do so
    // even with an extension or a folder in front. Reading from one could wait for input or return
    // nothing, so the answer must be notRegular rather than missing.
    for (const std::string device : {"NUL", "nul.txt", "CON", "COM1", "\\\\.\\NUL"}) {
        EXPECT_EQ(DurableFile::readRegular(Paths::join(folder, device), 100, content, error),
                  DurableFile::ReadResult::notRegular)
            << device;
    }
    EXPECT_EQ(DurableFile::readRegular(Paths::join(folder, "missing.txt"), 100, content, error),
              DurableFile::ReadResult::missing);
    const std::string big = Paths::join(folder, "big.txt");
    ASSERT_TRUE(DurableFile::write(big, std::string(101, 'x'), error)) << error;
    // The limit is inclusive: 101 bytes are refused at a limit of 100 and read at a limit of 101.
    // A refused file hands over no partial text.
    EXPECT_EQ(DurableFile::readRegular(big, 100, content, error), DurableFile::ReadResult::tooLarge);
    EXPECT_TRUE(content.empty());
    EXPECT_EQ(DurableFile::readRegular(big, 101, content, error), DurableFile::ReadResult::read);
    EXPECT_EQ(content.size(), 101u);
}

TEST_F(DurableFolder, RemoveNeverTakesAFolder) {
    const std::string sub = Paths::join(folder, "keep me");
    ASSERT_TRUE(::CreateDirectoryW(wide(sub).c_str(), nullptr));
    // The attributes are looked up afterwards because the -1 alone wouldn't show that the folder
    // is still there.
    EXPECT_EQ(systemDurableIo().remove(sub), -1);
    EXPECT_NE(::GetFileAttributesW(wide(sub).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(systemDurableIo().remove(Paths::join(folder, "missing")), -1);
    // Failures are reported the POSIX way, through errno, so a Win32 error has to be translated
    // before the call returns. errno is read straight after the call, before anything else can
    // change it.
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(DurableFolder, CreateNewNeverTruncatesAnExistingFile) {
    const std::string path = Paths::join(folder, "new & 100%.txt");
    std::string error;
    // Success leaves an empty file behind, which claims the name.
    ASSERT_EQ(systemDurableIo().createNew(path), 0);
    EXPECT_EQ(read(path), "");
    ASSERT_TRUE(DurableFile::write(path, "kept", error)) << error;
    // The file now holds text, so a create that opened and truncated it would show up in the read
    // below.
    EXPECT_EQ(systemDurableIo().createNew(path), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(read(path), "kept");
    // The parent folder is missing and isn't created along the way.
    EXPECT_EQ(systemDurableIo().createNew(Paths::join(folder, "no such folder\\x.txt")), -1);
}

// NTFS counts a name in UTF-16 units: a temporary name is cut by those, never inside a character.
// (Wine keeps names on a Linux disk, 255 bytes a name, so names this long can't be saved there.)
TEST(DurableNamesWin32Test, NamesAreCutInUtf16UnitsAtCharacterEnds) {
    const auto repeated = [](const std::string& character, int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out += character;
        return out;
    };
    const std::string cjk = "\xE6\x96\x87";           // one unit, three bytes
    const std::string emoji = "\xF0\x9F\x93\x9D";     // two units (a surrogate pair), four bytes
    // full goes in, and cut is the longest start of it that fits in 247 units without splitting a
    // character.
    struct Row {
        const char* name;
        std::string full;
        std::string cut;
    } const rows[] = {
        {"short", "notes.txt", "notes.txt"},
        {"ASCII", std::string(300, 'a'), std::string(247, 'a')},
        {"CJK: 247 characters, 741 bytes", repeated(cjk, 300), repeated(cjk, 247)},
        {"a pair is never split", "ab" + repeated(emoji, 150), "ab" + repeated(emoji, 122)},
        {"a pair that fits whole", repeated(emoji, 150), repeated(emoji, 123)},
    };
    // With "ab" in front, 122 pairs end at unit 246 and a further pair would end at 248, so it is
    // dropped whole and one unit stays unused. Without the "ab", 123 pairs also end at 246. A cut
    // by bytes would have stopped the CJK row at 82 characters.
    for (const Row& row : rows) EXPECT_EQ(DurableFile::System::namePrefix(row.full, 247), row.cut) << row.name;
    const std::string target = "C:\\notes\\" + repeated(cjk, 250);
    // The dot, 246 characters and the eight of ".~XXXXXX" make 255 units, the longest name NTFS
    // takes. The document's own name has 250, so four characters are cut to make room.
    EXPECT_EQ(DurableFile::backupTemplate(target), "C:\\notes\\." + repeated(cjk, 246) + ".~XXXXXX");
}

// The Win32 calls of a replacement, made for real unless the script says otherwise: each step
// takes the next error of its list (0: the real call), then the real call once the list is
// used up. A failing ReplaceFileW with ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 has moved the replaced
// file to the backup name first, as Windows does. Pauses are counted, not slept.
class ScriptedCalls final : public Win32Durable::Calls {
public:
    // Names the calls that can be given errors. Attribute looks and pauses have their own members
    // below.
    enum class Step { replace, move, remove };
    // A step without an entry behaves like one with an empty list: its calls are real from the
    // start.
    std::map<Step, std::vector<DWORD>> script;
    // Answers the first look at its attributes with ERROR_ACCESS_DENIED, as a file being deleted
    // does; gone by the next look.
    std::wstring beingDeleted;
    // Kept in call order, so a test can check single pauses as well as their sum.
    std::vector<unsigned> pauses;

    bool replaceFile(const std::wstring& replaced, const std::wstring& replacement,
                     const std::wstring& backup) override {
        const DWORD error = next(Step::replace);
        if (error == 0) return Calls::replaceFile(replaced, replacement, backup);
        // This move goes straight to Windows, so it doesn't use up an entry of the move list. It
        // must come before SetLastError, because the move may itself change the last error that
        // the code under test reads next.
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) ::MoveFileExW(replaced.c_str(), backup.c_str(), 0);
        ::SetLastError(error);
        return false;
    }
    bool moveFile(const std::wstring& from, const std::wstring& to, unsigned long flags) override {
        const DWORD error = next(Step::move);
        if (error == 0) return Calls::moveFile(from, to, flags);
        ::SetLastError(error);
        return false;
    }
    bool deleteFile(const std::wstring& path) override {
        const DWORD error = next(Step::remove);
        if (error == 0) return Calls::deleteFile(path);
        ::SetLastError(error);
        return false;
    }
    unsigned long attributes(const std::wstring& path) override {
        // Cleared by the first match, so a second look at the same path gets the real attributes.
        if (!beingDeleted.empty() && path == beingDeleted) {
            beingDeleted.clear();
            ::SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_FILE_ATTRIBUTES;
        }
        return Calls::attributes(path);
    }
    // Only recorded, so a row that waits out the full busyPatience still finishes at once.
    void pause(unsigned milliseconds) override { pauses.push_back(milliseconds); }

private:
    // Takes entries from the front. With {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION} the first
    // two calls fail in that order and the third gets 0, the real call.
    DWORD next(Step step) {
        std::vector<DWORD>& left = script[step];
        if (left.empty()) return 0;
        const DWORD error = left.front();
        left.erase(left.begin());
        return error;
    }
};

std::vector<DWORD> times(int count, DWORD error) { return std::vector<DWORD>(static_cast<std::size_t>(count), error); }

// Each step of a replacement failing the ways Windows fails it, on real files: the document ends
// up with the newest complete text there is, and a backup stays only where nothing else could be
// done, to be restored by the next save.
TEST_F(DurableFolder, EveryReplacementStepFailsWithoutLosingText) {
    using Step = ScriptedCalls::Step;
    // The three lists become the script of one replacement; the fields after beingDeleted are what
    // must be true once it returns.
    struct Row {
        const char* name;
        std::vector<DWORD> replace, move, remove;
        bool beingDeleted;
        int result;
        const char* document;  // what the document holds afterwards
        const char* backup;    // what is left under the backup name
        unsigned paused;       // milliseconds waited in all
    };
    // A move list is used up in order: first the new text moving in, then the old text going back.
    // One ERROR_ACCESS_DENIED therefore stops only the new text, and the old is really moved back;
    // two stop both, leaving the backup as the only copy at either name. The three busy answers
    // cost 70 ms, which fits pauses doubling from 10: 10 + 20 + 40. The two rows with
    // ERROR_ACCESS_DENIED on replace differ only in what the attribute look answers, and that
    // decides between waiting and refusing.
    const Row rows[] = {
        {"replaced at once", {}, {}, {}, false, 0, "new", "(none)", 0},
        {"the backup can't be removed: the next save takes it", {}, {}, {ERROR_ACCESS_DENIED}, false, 0, "new", "old", 0},
        {"the replacement can't be renamed", {ERROR_UNABLE_TO_MOVE_REPLACEMENT}, {}, {}, false, -1, "old", "(none)", 0},
        {"moved aside, then the new text moves in", {ERROR_UNABLE_TO_MOVE_REPLACEMENT_2}, {}, {}, false, 0, "new",
         "(none)", 0},
        {"moved aside, the new text can't move: the old goes back", {ERROR_UNABLE_TO_MOVE_REPLACEMENT_2},
         {ERROR_ACCESS_DENIED}, {}, false, -1, "old", "(none)", 0},
        {"moved aside, nothing can move: the backup stays", {ERROR_UNABLE_TO_MOVE_REPLACEMENT_2},
         {ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED}, {}, false, -1, "(none)", "old", 0},
        {"busy, then replaced", {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION, ERROR_UNABLE_TO_REMOVE_REPLACED},
         {}, {}, false, 0, "new", "(none)", 70},
        {"busy throughout: refused after the wait", times(100, ERROR_SHARING_VIOLATION), {}, {}, false, -1, "old",
         "(none)", Win32Durable::busyPatience},
        {"being deleted: waited for", {ERROR_ACCESS_DENIED}, {}, {}, true, 0, "new", "(none)", 10},
        {"access denied otherwise: refused at once", {ERROR_ACCESS_DENIED}, {}, {}, false, -1, "old", "(none)", 0},
        {"a file system that can't replace renames", {ERROR_NOT_SUPPORTED}, {}, {}, false, 0, "new", "(none)", 0},
    };
    const std::string target = Paths::join(folder, "doc.txt");
    const std::string source = Paths::join(folder, ".doc.txt.Ab12Cd");
    const std::string backup = Paths::join(folder, ".doc.txt.~Zz99Yy");
    // A precondition of the checks below: restoreInterrupted can only find the backup if its name
    // has the form that belongs to this document.
    ASSERT_TRUE(DurableFile::isBackupNameOf(Paths::fileName(backup), target));
    for (const Row& row : rows) {
        std::string error;
        // Each row starts from the same state: "old" in the document, "new" in the source and no
        // backup. The end of the previous row has to leave the folder fit for that.
        ASSERT_TRUE(DurableFile::write(target, "old", error)) << error;
        ASSERT_TRUE(DurableFile::write(source, "new", error)) << error;
        ScriptedCalls calls;
        // calls is new for each row, so neither unused errors nor recorded pauses carry over.
        calls.script = {{Step::replace, row.replace}, {Step::move, row.move}, {Step::remove, row.remove}};
        if (row.beingDeleted) calls.beingDeleted = wide(target);
        EXPECT_EQ(Win32Durable::replace(wide(source), wide(target), wide(backup), calls), row.result) << row.name;
        EXPECT_EQ(held(target), row.document) << row.name;
        EXPECT_EQ(held(backup), row.backup) << row.name;
        // A failed replacement leaves the source where it is; removing it is the caller's job,
        // which the DeleteFileW at the end of the row does here.
        EXPECT_EQ(held(source), row.result == 0 ? "(none)" : "new") << row.name;
        // The sum must match exactly. In the row that is busy throughout, 100 errors are more than
        // the wait uses up, so it ends on busyPatience and not because the list ran out.
        EXPECT_EQ(std::accumulate(calls.pauses.begin(), calls.pauses.end(), 0u), row.paused) << row.name;

        // What the next save finds first: a backup without its document comes back, one beside
        // it goes.
        std::string note;
        // Where the document holds "new" and the backup "old", the backup is deleted and the
        // result is none. Where the document is gone, the backup is renamed back and the result is
        // restored.
        const DurableFile::Recovery recovery = DurableFile::restoreInterrupted(target, note);
        EXPECT_EQ(recovery, std::string(row.document) == "(none)" ? DurableFile::Recovery::restored
                                                                  : DurableFile::Recovery::none)
            << row.name;
        EXPECT_EQ(held(target), std::string(row.document) == "(none)" ? "old" : row.document) << row.name;
        EXPECT_EQ(held(backup), "(none)") << row.name;
        ::DeleteFileW(wide(source).c_str());
    }
    // After the last row only the document is left, so no row leaked a temporary or a backup.
    EXPECT_EQ(names(), std::vector<std::string>{"doc.txt"});

    // A removal waits for a busy file the same way.
    ScriptedCalls calls;
    calls.script[Step::remove] = {ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION};
    EXPECT_EQ(Win32Durable::remove(wide(target), calls), 0);
    // The pause doubles after each busy answer. The third attempt finds the list empty and really
    // deletes the file.
    EXPECT_EQ(calls.pauses, (std::vector<unsigned>{10, 20}));
    EXPECT_EQ(held(target), "(none)");
}

// Another program holds the document open without sharing, as a virus scanner does with a file
// it just saw written. The program says when it holds the file (it signals an event of this
// test's), so nothing here opens the file to find out: such an open is one the program's must
// wait for.
class HeldByAnotherProgram {
public:
    HeldByAnotherProgram(const std::wstring& path, unsigned milliseconds) {
        LARGE_INTEGER now{};
        ::QueryPerformanceCounter(&now);
        const std::wstring name =
            L"Local\\larkvane-hold-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(now.QuadPart);
        ::SetLastError(ERROR_SUCCESS);
        said = ::CreateEventW(nullptr, TRUE, FALSE, name.c_str());
        if (said == nullptr || ::GetLastError() == ERROR_ALREADY_EXISTS) {
            ADD_FAILURE() << "cannot make the holding program's event: error " << ::GetLastError();
            return;
        }
        std::wstring program;
        EXPECT_TRUE(Win32Text::toWide(LARKVANE_HOLD_FILE, program));
        std::wstring command = L"\"" + program + L"\" \"" + path + L"\" " + std::to_wstring(milliseconds) + L" " + name;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!::CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &started)) {
            ADD_FAILURE() << "cannot start the holding program: error " << ::GetLastError();
            return;
        }
        ::CloseHandle(started.hThread);
        process = started.hProcess;
    }
    ~HeldByAnotherProgram() {
        if (process != nullptr) {
            if (::WaitForSingleObject(process, 0) != WAIT_OBJECT_0) ::TerminateProcess(process, 3);
            ::WaitForSingleObject(process, 10000);
            ::CloseHandle(process);
        }
        if (said != nullptr) ::CloseHandle(said);
    }
    HeldByAnotherProgram(const HeldByAnotherProgram&) = delete;
    HeldByAnotherProgram& operator=(const HeldByAnotherProgram&) = delete;

    // Whether the program said within the time that it holds the file; the program may still be
    // starting, or waiting for another open of the file to end.
    ::testing::AssertionResult held(DWORD milliseconds = 30000) {
        if (process == nullptr) return ::testing::AssertionFailure() << "the holding program did not start";
        const HANDLE either[] = {said, process};
        switch (::WaitForMultipleObjects(2, either, FALSE, milliseconds)) {
        case WAIT_OBJECT_0: return ::testing::AssertionSuccess();
        case WAIT_OBJECT_0 + 1: {
            DWORD status = 0;
            ::GetExitCodeProcess(process, &status);
            return ::testing::AssertionFailure()
                   << "the holding program ended with status " << status << " without holding the file";
        }
        default:
            return ::testing::AssertionFailure()
                   << "the holding program did not hold the file within " << milliseconds << " ms";
        }
    }
    bool running() const { return process != nullptr && ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

private:
    HANDLE said = nullptr;
    // Stays null when the program couldn't be started, and the destructor then has nothing to do.
    HANDLE process = nullptr;
};

// The test's own look at a file must not end the holding program's attempt: it waits for the
// look to end and holds the file then.
TEST_F(DurableFolder, TheHoldingProgramWaitsForAnOpenInItsWay) {
    const std::string target = Paths::join(folder, "looked-at.txt");
    std::string error;
    ASSERT_TRUE(DurableFile::write(target, "x", error)) << error;
    const auto openSharingAll = [&target] {
        return ::CreateFileW(wide(target).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    };
    const HANDLE look = openSharingAll();
    ASSERT_NE(look, INVALID_HANDLE_VALUE);
    HeldByAnotherProgram holder(wide(target), 60000);
    // A second is time enough for it to start and meet the look; it is still trying then.
    EXPECT_FALSE(holder.held(1000));
    EXPECT_TRUE(holder.running()) << "the holding program gave up";
    ::CloseHandle(look);
    ASSERT_TRUE(holder.held());
    const HANDLE another = openSharingAll();
    EXPECT_EQ(another, INVALID_HANDLE_VALUE) << "held, yet another open went through";
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (another != INVALID_HANDLE_VALUE) ::CloseHandle(another);
}

TEST_F(DurableFolder, ABusyDocumentIsWaitedForAndOnlyThenRefused) {
    const std::string target = Paths::join(folder, "busy.txt");
    std::string error;
    ASSERT_TRUE(DurableFile::write(target, "old", error)) << error;
    {
        // Let go of well within the wait: the save goes through.
        HeldByAnotherProgram holder(wide(target), 600);
        ASSERT_TRUE(holder.held());
        EXPECT_TRUE(DurableFile::write(target, "new", error)) << error;
    }
    EXPECT_EQ(read(target), "new");
    {
        // Held past it: refused, the text kept, nothing left behind.
        HeldByAnotherProgram holder(wide(target), 60000);
        ASSERT_TRUE(holder.held());
        const ULONGLONG start = ::GetTickCount64();
        EXPECT_FALSE(DurableFile::write(target, "newer", error));
        EXPECT_GE(::GetTickCount64() - start, Win32Durable::busyPatience - 100) << "refused without waiting";
        EXPECT_NE(error.find("busy.txt"), std::string::npos) << error;
    }
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(names(), std::vector<std::string>{"busy.txt"});
    {
        HeldByAnotherProgram holder(wide(target), 600);
        ASSERT_TRUE(holder.held());
        EXPECT_EQ(systemDurableIo().remove(target), 0);
    }
    EXPECT_EQ(names(), std::vector<std::string>{});
}

}  // namespace
