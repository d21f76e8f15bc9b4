// Saves in folders whose names the C library's narrow paths would garble: the overwrite guard
// must still see the file there, and the save must go through.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "documents/OpenDocument.h"
#include "platform/DirectoryLister.h"
#include "platform/DurableFile.h"
#include "platform/Paths.h"
#include "platform/win32/LongPathWin32.h"
#include "platform/win32/TextWin32.h"
#include "win32/FolderTreeWin32.h"

namespace {

using FolderTree::removeAll;
using FolderTree::wide;

const unsigned char zeroIv[16] = {};
const std::string masterKey = "Vault-key-16byte";

// Keeps a stream's output from the test log while it lives.
class Quiet {
public:
    explicit Quiet(std::ostream& stream) : stream(stream), saved(stream.rdbuf(sink.rdbuf())) {}
    ~Quiet() { stream.rdbuf(saved); }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    std::ostringstream sink;
    std::ostream& stream;
    std::streambuf* saved;
};

std::string repeated(const std::string& character, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += character;
    return out;
}

std::string held(const std::string& path) {
    std::string content, error;
    return DurableFile::readRegular(path, 1 << 20, content, error) == DurableFile::ReadResult::read ? content
                                                                                                : "(none)";
}


SaveOutcome save(OpenDocument& doc, const std::string& text) {
    EditorBuffer buffer;
    EXPECT_TRUE(buffer.assign(text));
    Quiet out(std::cout);
    Quiet err(std::cerr);
    doc.saveRequested = true;
    return doc.save(masterKey, zeroIv, buffer);
}

TEST(OpenDocumentWin32Test, NonAsciiAndCjkFoldersKeepTheGuardAndSave) {
    wchar_t base[MAX_PATH + 1] = {};
    ASSERT_NE(::GetTempPathW(MAX_PATH + 1, base), 0u);
    const std::string top = Win32Text::toUtf8(std::wstring(base)) + "lv-docs-" + std::to_string(::GetCurrentProcessId());
    removeAll(top);  // what an earlier, failed run of the same process id left
    ASSERT_TRUE(::CreateDirectoryW(wide(top).c_str(), nullptr));
    struct Cleanup {
        const std::string& top;
        ~Cleanup() { removeAll(top); }
    } cleanup{top};
    const std::string cjk = "\xE6\x96\x87";  // U+6587, one UTF-16 unit, three UTF-8 bytes
    // 85 characters of three bytes are the longest name Wine's disk (a Linux file system, 255
    // bytes a name) can hold; the documents in it add more.
    for (const std::string& name : {std::string("Jos\xC3\xA9"), repeated(cjk, 85)}) {
        const std::string folder = Paths::join(top, name);
        ASSERT_TRUE(::CreateDirectoryW(wide(folder).c_str(), nullptr)) << name;

        // A file that is no document of this vault is seen, and kept.
        const std::string plain = Paths::join(folder, "kept.txt");
        std::string error;
        ASSERT_TRUE(DurableFile::write(plain, "shopping list\r\n", error)) << error;
        OpenDocument doc;
        doc.path = plain;
        SaveOutcome outcome = save(doc, "replacement");
        EXPECT_FALSE(outcome.saved) << name;
        EXPECT_EQ(outcome.message,
                  "Not saved: kept.txt does not decrypt under the master password; the file was left unchanged");
        EXPECT_EQ(held(plain), "shopping list\r\n");

        // A document saves, opens again and saves over itself, whatever its name.
        for (const std::string& document : {std::string("notes.txt"), repeated(cjk, 80) + ".txt"}) {
            const std::string path = Paths::join(folder, document);
            for (const char* text : {"first text", "second text \xC3\xBC"}) {
                doc.path = path;
                outcome = save(doc, text);
                EXPECT_TRUE(outcome.saved) << outcome.message;
                OpenDocument opened;
                EditorBuffer buffer;
                std::string whyNot;
                Quiet quiet(std::cout);
                ASSERT_TRUE(openEncryptedDocument(opened, path, masterKey, zeroIv, buffer, whyNot)) << whyNot;
                EXPECT_EQ(std::string(buffer.view()), text);
            }
            EXPECT_TRUE(::DeleteFileW(wide(path).c_str()));
        }
        EXPECT_TRUE(::DeleteFileW(wide(plain).c_str()));
        EXPECT_TRUE(::RemoveDirectoryW(wide(folder).c_str())) << "left behind in " << name;
    }
}

// Between the open and the save, the document's name is given another document of the same
// password, or a link to one (where the system lets this user make links), or its folder is
// moved away and another put in its place: the save refuses and writes nothing there. A
// name only removed gets the text.
TEST(OpenDocumentWin32Test, ASaveWritesOnlyTheFileThatWasOpened) {
    wchar_t base[MAX_PATH + 1] = {};
    ASSERT_NE(::GetTempPathW(MAX_PATH + 1, base), 0u);
    const std::string top = Win32Text::toUtf8(std::wstring(base)) + "lv-held-" + std::to_string(::GetCurrentProcessId());
    removeAll(top);
    struct Cleanup {
        const std::string& top;
        ~Cleanup() { removeAll(top); }
    } cleanup{top};
    const std::string shared = Paths::join(top, "shared");
    const std::string other = Paths::join(top, "private");
    const std::string notes = Paths::join(shared, "notes.txt");
    const std::string diary = Paths::join(other, "diary.txt");
    const std::string elsewhere = Paths::join(top, "moved");
    const auto move = [](const std::string& from, const std::string& to) {
        return ::MoveFileExW(wide(from).c_str(), wide(to).c_str(), 0) != 0;
    };
    struct Case {
        const char* name;
        // Changes the files meanwhile; false when the system can't here (no right to make links,
        // or links that lead nowhere).
        std::function<bool()> meanwhile;
        const char* message;
    };
    const Case cases[] = {
        {"another document took the name",
         [&] { return move(notes, notes + ".old") && ::CopyFileW(wide(diary).c_str(), wide(notes).c_str(), TRUE); },
         "Not saved: notes.txt was replaced by another file since it was opened"},
        {"the name now links to another document",
         [&] {
             // Only a link that leads to the diary shows anything (Wine's may lead nowhere).
             return move(notes, notes + ".old") &&
                    ::CreateSymbolicLinkW(wide(notes).c_str(), wide(diary).c_str(),
                                          SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
                    held(notes) == held(diary);
         },
         "Not saved: notes.txt was replaced by a link since it was opened"},
        {"another folder took the folder's place",
         [&] {
             return move(shared, elsewhere) && ::CreateDirectoryW(wide(shared).c_str(), nullptr) &&
                    ::CopyFileW(wide(diary).c_str(), wide(notes).c_str(), TRUE);
         },
         "Not saved: notes.txt was replaced by another file since it was opened"},
        {"the file was removed", [&] { return ::DeleteFileW(wide(notes).c_str()) != 0; }, "Saved notes.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeAll(top);
        for (const std::string& folder : {top, shared, other}) ASSERT_TRUE(::CreateDirectoryW(wide(folder).c_str(), nullptr));
        {
            OpenDocument writer;
            writer.path = diary;
            ASSERT_TRUE(save(writer, "pay Bob 5").saved);
            writer.path = notes;
            ASSERT_TRUE(save(writer, "meeting at noon").saved);
        }
        const std::string diaryBefore = held(diary);
        OpenDocument doc;
        EditorBuffer buffer;
        std::string whyNot;
        {
            Quiet quiet(std::cout);
            ASSERT_TRUE(openEncryptedDocument(doc, notes, masterKey, zeroIv, buffer, whyNot)) << whyNot;
        }
        if (!c.meanwhile()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": not possible on this system (error " << ::GetLastError()
                      << ")\n";
            continue;
        }
        const SaveOutcome outcome = save(doc, "meeting moved to one");
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(held(diary), diaryBefore) << "the other document is untouched";
        if (outcome.saved) {
            OpenDocument reopened;
            Quiet quiet(std::cout);
            ASSERT_TRUE(openEncryptedDocument(reopened, notes, masterKey, zeroIv, buffer, whyNot)) << whyNot;
            EXPECT_EQ(std::string(buffer.view()), "meeting moved to one");
        } else {
            EXPECT_EQ(doc.path, notes);
        }
    }
}

}  // namespace
