#include "documents/OpenDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "crypto/DocumentCipher.h"
#include "platform/DurableFile.h"
#include "support/FailingDurableIo.h"
#include "support/ForwardingDurableIo.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const unsigned char zeroIv[16] = {};
// Both keys are sixteen bytes long, a length the cipher accepts; one test passes a five-byte key
// to make encryption fail.
const std::string masterKey = "Vault-key-16byte";
const std::string otherKey = "Another-key-16by";

// Builds a file as the program stores it: the cipher text in hexadecimal digits followed by one
// line break. A text of 0 to 15 bytes gives 32 digits and the break, 33 bytes in all.
std::string encrypted(const std::string& plaintext, const std::string& key = masterKey) {
    std::string hex;
    EXPECT_TRUE(DocumentCipher::encryptChecked(zeroIv, plaintext, hex, key));
    return hex + "\n";
}

// Decrypts a document file; fails the test when it is not one under key.
std::string decryptedFile(const fs::path& path, const std::string& key = masterKey) {
    std::string plaintext;
    // Swallows what decryption prints on failure; the expectation below reports it with the path.
    // An empty string is then returned, or whatever was decrypted so far.
    StreamCapture quiet(std::cerr);
    EXPECT_TRUE(decryptedText(zeroIv, readFile(path), plaintext, key)) << path;
    return plaintext;
}

// Sorted because directory order is unspecified. Entries inside subfolders aren't listed, so tests
// that need those ask for the subfolder itself.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Whether this process has a descriptor on the file at path, or on one replaced there.
bool stillHeld(const std::string& path) {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        // A descriptor can be closed between listing and reading its link. The error code keeps
        // that from throwing, and the empty target it gives matches no path.
        std::error_code ec;
        const std::string target = fs::read_symlink(entry.path(), ec).string();
        // Linux adds " (deleted)" to the link of a file whose name is gone, which is what happens
        // to the old document once a new one is renamed over it.
        if (target == path || target == path + " (deleted)") return true;
    }
    return false;
}

// Polls every 5 ms, because the descriptor may be closed by other work after the save has
// returned. The steady clock keeps a change of the system time from stretching or cutting the
// wait.
bool letGoWithin(const std::string& path, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (stillHeld(path)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A FIFO opened for reading waits for a writer: the open runs beside the test, and a writer
// comes along to end it if it blocks, so a failure can't hang the suite.
template <class Open>
bool withinDeadline(Open open, const std::string& fifo) {
    // The launch policy forces a thread of its own. Without it the call might be deferred until
    // get(), and then nothing could step in while it blocks.
    auto opening = std::async(std::launch::async, open);
    if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the open blocked";
        // Opening for writing lets the blocked reader go on, and closing at once gives it an end
        // of file. With O_NONBLOCK this open fails when no reader waits, so it can't hang in turn.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    // Waits for the thread in either case; the future's destructor would do so too, which is why a
    // blocked open has to be released first.
    return opening.get();
}

class OpenDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the string has to be writable and holds
        // the real name only after the call.
        std::string pattern = (fs::temp_directory_path() / "larkvane-docs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // The error code keeps a failed removal from throwing out of the teardown.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    std::string pathOf(const std::string& name) const { return (dir / name).string(); }

    // The fatal check leaves this helper and not the calling test, which carries on with the old
    // buffer after a recorded failure.
    void setText(const std::string& text) { ASSERT_TRUE(buffer.assign(text)); }

    // Runs a requested save and keeps what it wrote to both streams.
    void save(const std::string& key = masterKey, DurableIo& io = systemDurableIo()) {
        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        // A save has to be asked for through this flag. The expectations below hold for failed
        // saves as well: the request is used up and the outcome says that an attempt was made.
        doc.saveRequested = true;
        outcome = doc.save(key, zeroIv, buffer, io);
        EXPECT_FALSE(doc.saveRequested);
        EXPECT_TRUE(outcome.attempted);
        // Copied while the captures are still in place; tests look at the texts after the streams
        // are back to normal.
        stdoutText = out.text();
        stderrText = err.text();
    }

    bool openDocument(const std::string& path, const std::string& key = masterKey) {
        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        whyNot.clear();
        const bool opened = openDocumentOfKind(EntryKind::Text, doc, path, key, zeroIv, buffer, whyNot);
        stdoutText = out.text();
        stderrText = err.text();
        return opened;
    }

    bool openTable(const std::string& path) {
        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        whyNot.clear();
        const bool opened = openDocumentOfKind(EntryKind::Table, doc, path, masterKey, zeroIv, buffer, whyNot);
        stdoutText = out.text();
        stderrText = err.text();
        return opened;
    }

    // Results of the latest open or save stay here until the next call overwrites them, so a test
    // has to look at them before it goes on.
    fs::path dir;
    OpenDocument doc;
    EditorBuffer buffer;
    std::string stdoutText;
    std::string stderrText;
    SaveOutcome outcome;
    std::string whyNot;
};

TEST_F(OpenDocumentTest, DocumentOpensEditsAndSavesBack) {
    const std::string path = pathOf("notes.txt");
    const std::string original = "Konto 4711\nZweite Zeile \xC3\xBC\n\ttabbed";
    writeFile(path, encrypted(original));
    // Temporary files usually start out as 0600. A mode of 0640 therefore shows whether the save
    // carries the document's permissions over to the file that replaces it.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);

    ASSERT_TRUE(openDocument(path));
    EXPECT_EQ(buffer.text(), original);
    EXPECT_EQ(doc.path, path);
    EXPECT_TRUE(contains(stdoutText, "Opening file: " + path + "\n"));
    // The file and its size; neither the text nor its cipher text.
    const std::string cipherText = readFile(path);
    // Compares the whole output, which rules out additional lines as well as wrong ones. The size
    // is that of the encrypted file, not of the text.
    EXPECT_EQ(stdoutText, path + ": " + std::to_string(cipherText.size()) + " bytes\nOpening file: " + path + "\n");
    EXPECT_FALSE(contains(stdoutText, "Konto")) << "plaintext must never be printed";

    setText(original + "\nadded line");
    save();
    EXPECT_EQ(decryptedFile(path), original + "\nadded line");
    EXPECT_EQ(stdoutText, path + ": " + std::to_string(readFile(path).size()) + " bytes\nSaved at: " + path + "\n");
    // The first 32 digits are one cipher block, enough to notice cipher text in the output.
    EXPECT_FALSE(contains(stdoutText, readFile(path).substr(0, 32)));
    EXPECT_EQ(stderrText, "");
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"notes.txt"}) << "no temporary file is left";
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask removes the file type bits that stat returns along with the permissions.
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "the document keeps its permissions";
}

// Save As makes a new document, of a table's text too, and the document is that one from then
// on; the file it was opened from is never written, and a taken name is never written over.
TEST_F(OpenDocumentTest, SaveAsWritesOnlyANewDocumentAndThenIsThatDocument) {
    const struct {
        const char* label;
        const char* file;  // opened from
        bool table;
    } cases[] = {
        {"a document", "notes.txt", false},
        {"a table", "list.csv", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string from = pathOf(c.file);
        writeFile(from, c.table ? "a,b\n" : encrypted("first"));
        const std::string fileBefore = readFile(from);
        ASSERT_TRUE(c.table ? openTable(from) : openDocument(from));
        setText("edited text");
        const std::string copy = pathOf("copy.txt");
        {
            StreamCapture out(std::cout);
            outcome = doc.saveAs(masterKey, zeroIv, buffer, copy);
            EXPECT_NE(out.text().find("Saved at: " + copy + "\n"), std::string::npos) << out.text();
        }
        EXPECT_TRUE(outcome.saved) << outcome.message;
        EXPECT_EQ(outcome.message, "Saved as copy.txt");
        EXPECT_EQ(decryptedFile(copy), "edited text");
        EXPECT_EQ(readFile(from), fileBefore);
        EXPECT_EQ(doc.path, copy);
        EXPECT_EQ(doc.kind, EntryKind::Text);

        // The name is taken now: refused, and the file there keeps its text.
        setText("other text");
        {
            StreamCapture err(std::cerr);
            outcome = doc.saveAs(masterKey, zeroIv, buffer, copy);
            EXPECT_NE(err.text().find("Error saving " + copy + ": copy.txt already exists"), std::string::npos);
        }
        EXPECT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.message, "Not saved: copy.txt already exists");
        EXPECT_EQ(outcome.reason, "copy.txt already exists");
        EXPECT_EQ(decryptedFile(copy), "edited text");
        EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"copy.txt", c.file})) << "no temporary file is left";
    }
}

TEST_F(OpenDocumentTest, TextThatIsNotUtf8OpensReadOnlyOverAWipedBufferAndNeverSaves) {
    // A long document first: nothing of it may stay behind a shorter text.
    const std::string longPath = pathOf("diary.txt");
    const std::string diary(40000, 'd');
    writeFile(longPath, encrypted(diary));
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"Latin-1 ending in a lead byte", "caf\xE9", "caf\xE9"},
        {"Latin-1 inside", "na\xEFve text", "na\xEFve text"},
        {"zero byte: shown up to it", std::string("visible\0hidden", 14), "visible"},
        {"sequence cut off at the end", "abc\xF0\x9F", "abc\xF0\x9F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(openDocument(longPath));
        EXPECT_FALSE(doc.readOnly);
        const std::string path = pathOf("note.txt");
        const std::string file = encrypted(c.text);
        writeFile(path, file);
        ASSERT_TRUE(openDocument(path));
        EXPECT_TRUE(doc.readOnly);
        EXPECT_EQ(buffer.text(), c.shown);
        const EditorBuffer& shownBuffer = buffer;
        const char* const tail = shownBuffer.data() + c.shown.size();
        EXPECT_TRUE(std::all_of(tail, shownBuffer.data() + shownBuffer.reserved(), [](char b) { return b == 0; }))
            << "the whole buffer behind the text is wiped";
        EXPECT_TRUE(contains(stderrText, std::string("read-only: ") + path + " is " + notEditableReason));

        save();
        EXPECT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.message, std::string("Not saved: note.txt is read-only, ") + notEditableReason);
        EXPECT_EQ(readFile(path), file);
        EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"diary.txt", "note.txt"}));
    }
    ASSERT_TRUE(openDocument(longPath));
    EXPECT_FALSE(doc.readOnly) << "the next document opens for editing";
}

TEST_F(OpenDocumentTest, TablesThatAreNotUtf8OpenReadOnly) {
    const std::string path = pathOf("latin.csv");
    writeFile(path, "caf\xE9,cr\xE8me\n");
    ASSERT_TRUE(openTable(path));
    EXPECT_TRUE(doc.readOnly);
    save();
    EXPECT_FALSE(outcome.saved);
    // A table normally gets a new .txt beside it. Its absence shows that the refusal came before a
    // name was claimed.
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"latin.csv"});
    // The same words in valid UTF-8 under the same path: the flag follows the content of each
    // opening and isn't remembered for the file.
    writeFile(path, "caf\xC3\xA9,cr\xC3\xA8me\n");
    ASSERT_TRUE(openTable(path));
    EXPECT_FALSE(doc.readOnly);
}

// Without a MAC, padding checks out by chance for about one file in 250 of another key: none of
// them may open as editable text, and no save may replace any of them.
TEST_F(OpenDocumentTest, DocumentsOfAnotherPasswordNeverOpenAsTextAndAreNeverReplaced) {
    // At about one in 250, some eight of these files should pass the padding check. Keys, vector
    // and texts are fixed, so each run meets the same ones.
    constexpr int documents = 2000;
    int openedReadOnly = 0;
    StreamCapture quietOut(std::cout);
    StreamCapture quietErr(std::cerr);
    // Memory-backed where the system has it: 2,000 saves flush 2,000 files.
    std::string shm = "/dev/shm/larkvane-theirs-XXXXXX";
    // The folder is created only when /dev/shm exists. If either step fails, the fixture's own
    // folder is used, and the test is slower but checks the same.
    const bool inMemory = fs::is_directory("/dev/shm") && mkdtemp(shm.data()) != nullptr;
    const fs::path folder = inMemory ? fs::path(shm) : dir;
    // A destructor is needed because the fatal assertions below leave the test early. The
    // fixture's folder is left out, since the teardown removes that one.
    struct Cleanup {
        fs::path folder;
        bool remove;
        ~Cleanup() {
            std::error_code ignored;
            if (remove) fs::remove_all(folder, ignored);
        }
    } cleanup{folder, inMemory};
    const std::string path = (folder / "theirs.txt").string();
    for (int i = 0; i < documents; ++i) {
        // Lengths from 16 to 95 bytes: every garbage text has at least one whole block.
        const std::string text = "their document " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 80), '.');
        // The text is encrypted under the other key, and the exact file is kept so that each
        // refused save can be compared with it.
        const std::string file = encrypted(text, otherKey);
        writeFile(path, file);
        whyNot.clear();
        buffer.wipe();
        const bool opened = openEncryptedDocument(doc, path, masterKey, zeroIv, buffer, whyNot);
        // Opening is allowed to succeed by chance, but only if the text is then marked read-only.
        ASSERT_TRUE(!opened || doc.readOnly) << "document " << i << " opened as editable text";
        openedReadOnly += opened ? 1 : 0;

        // Even when the document opened meanwhile is this path (a file replaced after it was opened).
        doc.path = path;
        // Lifts the read-only flag on purpose. The save below must refuse because of what the file
        // holds, not because of a flag set when it was opened.
        doc.readOnly = false;
        ASSERT_TRUE(buffer.assign("replacement " + std::to_string(i)));
        doc.saveRequested = true;
        // Calls the document directly, as the streams are already captured for the whole loop and
        // the helper would capture them again for each save.
        const SaveOutcome saved = doc.save(masterKey, zeroIv, buffer);
        ASSERT_FALSE(saved.saved) << "document " << i;
        ASSERT_EQ(readFile(path), file) << "document " << i;
    }
    // The rows that pass the padding check are what this test is about.
    EXPECT_GT(openedReadOnly, 0);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"theirs.txt"});
}

// Every line of the file is in the editor as it is there, breaks included; a record with a comma
// gets a line under it, a quoted field's line break doesn't end its record.
TEST_F(OpenDocumentTest, TablesKeepEveryLineAndUnderlineTheirRecords) {
    struct Case {
        const char* name;
        std::string file;
        std::string shown;
    };
    const Case cases[] = {
        {"header naming a note column", "id,note\n", "id,note\n#######\n\n"},
        {"note without a comma", "notes\n", "notes\n#####\n\n"},
        {"data row", "a,b,c\n", "a,b,c\n_____\n\n"},
        {"note is case-sensitive", "Note,x\n", "Note,x\n______\n\n"},
        {"lines without a comma keep their breaks", "plain\nnext\n", "plain\nnext\n"},
        {"semicolon table", "site;user;password\nmail;me;pw1\nend", "site;user;password\nmail;me;pw1\nend"},
        {"one-column list, CRLF", "alpha\r\nbeta\r\n", "alpha\r\nbeta\r\n"},
        {"empty lines stay", "x,y\n\nz\n", "x,y\n___\n\n\nz\n"},
        {"quoted field with a line break", "\"two,\nlines\",b\nc,d\n", "\"two,\nlines\",b\n________\n\nc,d\n___\n\n"},
        {"whole table", "name,note\nmail,pw1\nend", "name,note\n#########\n\nmail,pw1\n________\n\nend"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = pathOf("table.csv");
        writeFile(path, c.file);
        ASSERT_TRUE(openTable(path));
        EXPECT_EQ(buffer.text(), c.shown);
        EXPECT_EQ(doc.path, path);
        EXPECT_EQ(doc.kind, EntryKind::Table);
        EXPECT_TRUE(contains(stdoutText, "Opening file: " + path + "\n"));
    }
}

TEST_F(OpenDocumentTest, AFileThatDoesNotDecryptIsNotOpenedAndItsWordsAreNotPrinted) {
    const std::string previous = pathOf("previous.txt");
    writeFile(previous, encrypted("earlier document"));
    ASSERT_TRUE(openDocument(previous));

    std::string damaged = encrypted("bank codes");
    // Takes the two digits before the final line break, one whole byte, so the digits still pair
    // up but the last block is incomplete.
    damaged.erase(damaged.size() - 3, 2);
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"plain text file", "my secret words\n"},
        {"document of another key", encrypted("their secrets", otherKey)},
        {"damaged document", damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = pathOf("diary.txt");
        writeFile(path, c.content);
        // Each row runs with the earlier document still open. A failed opening must not touch the
        // buffer or the path, or the next save would put one document's text into another's file.
        EXPECT_FALSE(openDocument(path));
        // The reason names the file without its folder, while the error stream carries the
        // details.
        EXPECT_EQ(whyNot, "diary.txt does not decrypt under the master password");
        // The word occurs in the content of two rows, one of them readable without any key, so
        // this would catch a file's raw text being echoed.
        EXPECT_FALSE(contains(stdoutText, "secret"));
        EXPECT_FALSE(contains(stdoutText, "Opening file: "));
        EXPECT_TRUE(contains(stderrText, "does not decrypt")) << stderrText;
        EXPECT_EQ(buffer.text(), "earlier document") << "the editor keeps what it showed";
        EXPECT_EQ(doc.path, previous);
    }
}

TEST_F(OpenDocumentTest, OnlyRegularFilesOfADocumentsSizeAreReadAndLinksToThemAreFollowed) {
    const std::string previous = pathOf("previous.txt");
    writeFile(previous, encrypted("earlier document"));
    ASSERT_TRUE(openDocument(previous));

    // The FIFO has no writer, so a plain blocking open would wait here; the refusal has to come
    // without waiting for one.
    ASSERT_EQ(mkfifo(pathOf("pipe.txt").c_str(), 0600), 0);
    fs::create_symlink(pathOf("pipe.txt"), pathOf("to-pipe.txt"));
    fs::create_symlink("/dev/zero", pathOf("zero.txt"));
    fs::create_symlink("/dev/urandom", pathOf("random.txt"));
    fs::create_symlink(pathOf("nowhere"), pathOf("broken.txt"));
    fs::create_directory(pathOf("folder.txt"));
    // One byte more than the longest document file the editor's text can make.
    writeFile(pathOf("huge.txt"), std::string(documentFileLimit + 1, 'A'));
    // A link is judged by what it leads to but reported under its own name. A link to nothing
    // gives the same reason as a name that isn't there.
    const struct {
        const char* name;
        const char* why;
    } refused[] = {
        {"pipe.txt", "pipe.txt is not a regular file (a pipe, device or socket)"},
        {"to-pipe.txt", "to-pipe.txt is not a regular file (a pipe, device or socket)"},
        {"zero.txt", "zero.txt is not a regular file (a pipe, device or socket)"},
        {"random.txt", "random.txt is not a regular file (a pipe, device or socket)"},
        {"folder.txt", "folder.txt is not a regular file (a pipe, device or socket)"},
        {"broken.txt", "broken.txt no longer exists"},
        {"missing.txt", "missing.txt no longer exists"},
        {"huge.txt", "huge.txt is larger than the editor can hold"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const std::string path = pathOf(c.name);
        // The FIFO passed for release is the same for all rows, as it is the only one an opening
        // here can reach, directly or through the link.
        EXPECT_FALSE(withinDeadline([&] { return openDocument(path); }, pathOf("pipe.txt")));
        EXPECT_EQ(whyNot, c.why);
        EXPECT_TRUE(contains(stderrText, "Error opening file: ")) << stderrText;
        EXPECT_FALSE(contains(stdoutText, "Opening file: "));
        EXPECT_EQ(buffer.text(), "earlier document");
        EXPECT_EQ(doc.path, previous);
    }

    // A link to a document opens it, and a save goes to the linked file.
    writeFile(pathOf("real.txt"), encrypted("linked text"));
    fs::create_symlink(pathOf("real.txt"), pathOf("link.txt"));
    ASSERT_TRUE(openDocument(pathOf("link.txt")));
    EXPECT_EQ(buffer.text(), "linked text");
    setText("changed through the link");
    save();
    // Renaming over the link's own name would turn it into a regular file and leave the real
    // document with its old text.
    EXPECT_TRUE(fs::is_symlink(pathOf("link.txt")));
    EXPECT_EQ(decryptedFile(pathOf("real.txt")), "changed through the link");

    // The largest document the editor can hold still opens.
    setText(std::string(EditorBuffer::capacity - 1, 'x'));
    save();
    ASSERT_TRUE(outcome.saved) << outcome.message;
    // Ties the size limit to the editor's: 999,998 characters are padded to 1,000,000 bytes, which
    // makes 2,000,000 digits and a line break. A lower limit would let the program write a
    // document it then refuses to open.
    EXPECT_LE(fs::file_size(pathOf("real.txt")), documentFileLimit);
    // Replaces the long text first; otherwise the size checked below could be left over from
    // before the opening.
    ASSERT_TRUE(buffer.assign("something else"));
    ASSERT_TRUE(openDocument(pathOf("link.txt")));
    EXPECT_EQ(buffer.text().size(), EditorBuffer::capacity - 1);
}

TEST_F(OpenDocumentTest, TablesThatAreNotRegularFilesAreRefused) {
    ASSERT_EQ(mkfifo(pathOf("pipe.csv").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", pathOf("zero.csv"));
    for (const char* name : {"pipe.csv", "zero.csv"}) {
        SCOPED_TRACE(name);
        const std::string path = pathOf(name);
        EXPECT_FALSE(withinDeadline([&] { return openTable(path); }, pathOf("pipe.csv")));
        EXPECT_TRUE(contains(whyNot, "is not a regular file")) << whyNot;
        // Nothing was opened before in this test, so the path must still be empty. A path set by a
        // refused table would send the next save there.
        EXPECT_TRUE(doc.path.empty());
    }
}

TEST_F(OpenDocumentTest, SaveNeverOverwritesAFileThatIsNotADocumentOfThisVault) {
    std::string damaged = encrypted("bank codes");
    damaged.erase(damaged.size() - 3, 2);  // the last block loses a byte
    struct Case {
        const char* name;
        std::string content;
    };
    // The last two rows do decrypt under the right key. They are kept all the same, because their
    // content isn't text the editor could have written.
    const Case cases[] = {
        {"plain text file", "shopping list: milk, eggs\n"},
        {"document of another key", encrypted("their secrets", otherKey)},
        {"damaged document", damaged},
        {"Latin-1 text under this key", encrypted("caf\xE9 cr\xE8me")},
        {"text with a zero byte under this key", encrypted(std::string("before\0after", 12))},
    };
    {
        // The other key must really fail under the vault key, or the case proves nothing.
        std::string ignored;
        StreamCapture quiet(std::cerr);
        ASSERT_FALSE(decryptedText(zeroIv, cases[1].content, ignored, masterKey));
    }
    for (const Case& c : cases) {
        const std::string path = pathOf("kept.txt");
        // Opening it is refused; the path may still be the open document's when the file was
        // replaced after it was opened.
        writeFile(path, c.content);
        // Sets the path without opening, so the read-only flag isn't raised and the save has to
        // judge the file by itself.
        doc.path = path;
        setText("replacement text");
        save();
        EXPECT_FALSE(outcome.saved) << c.name;
        // One message serves all rows, including those that decrypt but don't hold editable text.
        EXPECT_EQ(outcome.message, "Not saved: kept.txt does not decrypt under the master password; the file was "
                                   "left unchanged") << c.name;
        EXPECT_EQ(readFile(path), c.content) << c.name;
        EXPECT_TRUE(contains(stderrText, "Error saving " + path)) << c.name;
        // The report has to end its line, or the next message on the stream would run into it.
        EXPECT_EQ(stderrText.back(), '\n') << c.name;
        EXPECT_FALSE(contains(stdoutText, "Saved at: ")) << c.name;
        EXPECT_EQ(namesIn(dir), std::vector<std::string>{"kept.txt"}) << c.name;
    }
}

// A replacement that moves the document aside first (Windows) and is cut short between its two
// renames leaves the text only under a backup name; a card can bring that state here too.
TEST_F(OpenDocumentTest, ASaveFirstRestoresTextAnInterruptedReplacementLeftAside) {
    const std::string path = pathOf("notes.txt");
    const std::string backupName = ".notes.txt.~Ab12Cd";
    ASSERT_TRUE(DurableFile::isBackupNameOf(backupName, path));
    ASSERT_FALSE(DurableFile::isTemporaryNameOf(backupName, path));
    struct Case {
        const char* name;
        bool documentThere;
        std::string backup;
        bool saved;
        std::string message;
        std::string left;  // the document's text afterwards
    };
    const std::string restoredNote = "Restored notes.txt from the copy an interrupted save left";
    const Case cases[] = {
        {"missing document comes back, then saves", false, encrypted("old text"), true,
         restoredNote + ", then saved notes.txt", "new text"},
        {"beside its document a backup is older text", true, encrypted("older text"), true, "Saved notes.txt",
         "new text"},
        {"what comes back is checked like any file", false, encrypted("their text", otherKey), false,
         "Not saved: notes.txt does not decrypt under the master password; the file was left unchanged", ""},
    };
    for (const Case& c : cases) {
        fs::remove(path);
        if (c.documentThere) writeFile(path, encrypted("current text"));
        writeFile(pathOf(backupName), c.backup);
        // Set without an open, as a restored draft's path is: the save holds what it finds.
        doc.path = path;
        doc.file.release();
        setText("new text");
        save();
        EXPECT_EQ(outcome.saved, c.saved) << c.name;
        EXPECT_EQ(outcome.message, c.message) << c.name;
        if (c.saved) {
            EXPECT_EQ(decryptedFile(path), c.left) << c.name;
        } else {
            EXPECT_EQ(readFile(path), c.backup) << c.name;
        }
        EXPECT_EQ(namesIn(dir), std::vector<std::string>{"notes.txt"}) << c.name;
    }
}

TEST_F(OpenDocumentTest, NewDocumentsSave) {
    struct Case {
        const char* name;
        bool create;
        std::string content;
    };
    const Case cases[] = {
        {"missing file", false, ""},
        {"empty file", true, ""},
        {"file of blank lines", true, "\n\r\n"},
    };
    for (const Case& c : cases) {
        const std::string path = pathOf("fresh.txt");
        fs::remove(path);
        if (c.create) writeFile(path, c.content);
        // Set without an open, as a restored draft's path is: the save holds what it finds.
        doc.path = path;
        doc.file.release();
        setText("first words");
        save();
        EXPECT_EQ(decryptedFile(path), "first words") << c.name;
        EXPECT_TRUE(contains(stdoutText, "Saved at: " + path + "\n")) << c.name;
    }
}

// Saving again reuses the same buffers (no megabyte allocated anew), and none of them keeps
// the text between saves.
TEST_F(OpenDocumentTest, SavesReuseTheirBuffersAndKeepNoText) {
    const std::string path = pathOf("big.txt");
    doc.path = path;
    // The larger text comes first so that the buffers grow to their full size; the 500,000
    // characters that follow fit without growing them.
    setText(std::string(600000, 'k'));
    save();
    ASSERT_TRUE(outcome.saved);
    const SaveBuffers& work = doc.saveBuffers;
    // The addresses are taken after the first save. A buffer that grew or was replaced in the
    // second one would normally show another address.
    const char* const hex = work.hex.data();
    const char* const cipher = work.cipher.data();
    const char* const fileText = work.fileText.data();
    setText(std::string(500000, 'q'));
    save();
    ASSERT_TRUE(outcome.saved);
    EXPECT_EQ(decryptedFile(path), std::string(500000, 'q'));
    EXPECT_EQ(work.hex.data(), hex);
    EXPECT_EQ(work.cipher.data(), cipher);
    EXPECT_EQ(work.fileText.data(), fileText);
    // The decrypted copy used for checking must be empty again, so the document's text isn't kept
    // here between saves.
    EXPECT_TRUE(work.plain.empty());
}

// A large replaced document is freed only after the save, beside the frame; it must still be
// freed, whether the save placed the new text or failed at the rename.
TEST_F(OpenDocumentTest, AReplacedDocumentIsLetGoOfAfterTheSave) {
    const std::string path = pathOf("big.txt");
    const std::string before(300000, 'a');
    writeFile(path, encrypted(before));
    ASSERT_TRUE(openDocument(path));

    // Makes the rename fail with EIO, the last moment at which the old document can still be kept.
    FailingDurableIo failingRename({FailingDurableIo::Step::rename, 1, 0, EIO});
    FailingDurableIo working;
    // Holds the I/O object by reference, so both objects have to outlive the rows; they are
    // declared just above for that reason.
    struct Row {
        const char* name;
        DurableIo& io;
        std::string text;
        bool saved;
    } const rows[] = {
        {"rename fails", failingRename, std::string(200000, 'b'), false},
        {"replaced", working, std::string(250000, 'c'), true},
    };
    // The order counts: the failing row expects the text from the start, which the second row then
    // replaces.
    for (const Row& row : rows) {
        setText(row.text);
        save(masterKey, row.io);
        EXPECT_EQ(outcome.saved, row.saved) << row.name << ": " << outcome.message;
        EXPECT_EQ(decryptedFile(path), row.saved ? row.text : before) << row.name;
        // Up to ten seconds are allowed because the release happens beside the caller. A
        // descriptor that is never closed would keep the old file's space in use.
        EXPECT_TRUE(letGoWithin(path, std::chrono::seconds(10))) << row.name;
        EXPECT_EQ(namesIn(dir), std::vector<std::string>{"big.txt"}) << row.name;
    }
}

TEST_F(OpenDocumentTest, EmptyDocumentSavesAsOneBlock) {
    const std::string path = pathOf("empty.txt");
    doc.path = path;
    setText("");
    save();
    const std::string written = readFile(path);
    ASSERT_EQ(written.size(), 33u);
    // The first character that isn't an upper-case digit stands at position 32. With a size of 33
    // that leaves 32 digits, one padded block, and the line break, so an empty document still
    // differs from an empty file.
    EXPECT_EQ(written.find_first_not_of("0123456789ABCDEF"), 32u);
    EXPECT_EQ(written.back(), '\n');
}

TEST_F(OpenDocumentTest, FailedSaveReportsAndLeavesNothingBehind) {
    writeFile(pathOf("plain-file"), "not a folder");
    // The entry inside makes it visible if a failed save emptied or replaced the folder.
    fs::create_directories(dir / "folder-in-the-way" / "inside");
    struct Case {
        const char* name;
        std::string path;
        std::string reported;
        // The default lets the other rows leave the key out; only the last one names its own.
        std::string key = masterKey;
    };
    // The rows fail at different moments: at the final rename, when the temporary file is created,
    // before any file work, and during encryption. Each has to end with the same folder listing as
    // before.
    const Case cases[] = {
        // The staged file is written and checked; the final rename over a folder fails.
        {"target is a folder", pathOf("folder-in-the-way"), "Error saving " + pathOf("folder-in-the-way") + ": "},
        // No temporary file can be created at all.
        {"parent is a regular file", pathOf("plain-file") + "/doc.txt", "Error saving " + pathOf("plain-file")},
        {"nothing opened", "", "Error saving: no document is open\n"},
        // The staged file is made beside the encryption; it goes again when the text can't be encrypted.
        {"key the cipher refuses", pathOf("new.txt"), "the text could not be encrypted", "short"},
    };
    // Taken after the obstacles are in place, so they belong to the expected listing.
    const std::vector<std::string> before = namesIn(dir);
    for (const Case& c : cases) {
        doc.path = c.path;
        setText("text that can't be saved");
        save(c.key);
        EXPECT_FALSE(contains(stdoutText, "Saved at: ")) << c.name;
        EXPECT_TRUE(contains(stderrText, c.reported)) << c.name << ": " << stderrText;
        EXPECT_EQ(namesIn(dir), before) << c.name;
        EXPECT_EQ(namesIn(dir / "folder-in-the-way"), std::vector<std::string>{"inside"}) << c.name;
        // The path stays, so the user can try again once the cause is gone.
        EXPECT_EQ(doc.path, c.path) << c.name;
    }
}

// The system's calls, except that the first byte of every file comes out one hex digit off, as
// from a disk that hands back other bytes than it was given.
class AlteringDurableIo final : public ForwardingDurableIo {
public:
    int createTemporary(std::string& pathTemplate) override {
        fileStart = true;
        return real.createTemporary(pathTemplate);
    }
    long write(int fd, const char* data, std::size_t size) override {
        if (!fileStart || size == 0) return real.write(fd, data, size);
        fileStart = false;
        const char altered = data[0] == 'A' ? 'B' : 'A';
        if (real.write(fd, &altered, 1) != 1) return -1;
        return 1;
    }

private:
    bool fileStart = false;
};

TEST_F(OpenDocumentTest, AStagedFileThatDoesNotGiveTheTextBackReplacesNothing) {
    const std::string original = "the text on the disk";
    writeFile(pathOf("notes.txt"), encrypted(original));
    writeFile(pathOf("list.csv"), "site,note\n");
    struct Case {
        const char* name;
        std::string path;
        EntryKind kind;
    };
    const Case cases[] = {
        {"document", pathOf("notes.txt"), EntryKind::Text},
        {"table, saved under a new name", pathOf("list.csv"), EntryKind::Table},
    };
    const std::vector<std::string> before = namesIn(dir);
    for (const Case& c : cases) {
        doc.path = c.path;
        doc.kind = c.kind;
        setText("edited text that the disk garbles");
        AlteringDurableIo altering;
        save(masterKey, altering);
        EXPECT_FALSE(outcome.saved) << c.name;
        EXPECT_TRUE(contains(stderrText, "does not give the text back")) << c.name << ": " << stderrText;
        EXPECT_FALSE(contains(stdoutText, "Saved at: ")) << c.name;
        EXPECT_EQ(namesIn(dir), before) << c.name;
        EXPECT_EQ(doc.path, c.path) << c.name;
    }
    EXPECT_EQ(decryptedFile(pathOf("notes.txt")), original);

    // The same save through the system's calls goes through.
    doc.path = pathOf("notes.txt");
    doc.kind = EntryKind::Text;
    save();
    EXPECT_TRUE(outcome.saved) << stderrText;
    EXPECT_EQ(decryptedFile(pathOf("notes.txt")), "edited text that the disk garbles");
}

// Only the kinds whose open action is a document open in the editor; the rest leave it as it was.
TEST_F(OpenDocumentTest, EntriesThatAreNotDocumentsNeverOpenInTheEditor) {
    writeFile(pathOf("notes.txt"), encrypted("kept"));
    ASSERT_TRUE(openDocument(pathOf("notes.txt")));
    writeFile(pathOf("other"), encrypted("other text"));
    for (const EntryKindRule& rule : entryKindRules) {
        if (rule.open == OpenAction::EncryptedDocument || rule.open == OpenAction::PlainTable) continue;
        SCOPED_TRACE(rule.typeLabel);
        StreamCapture err(std::cerr);
        whyNot.clear();
        EXPECT_FALSE(openDocumentOfKind(rule.kind, doc, pathOf("other"), masterKey, zeroIv, buffer, whyNot));
        EXPECT_EQ(whyNot, "other is not a document");
        EXPECT_EQ(buffer.text(), "kept");
        EXPECT_EQ(doc.path, pathOf("notes.txt"));
        EXPECT_EQ(doc.kind, EntryKind::Text);
    }
    EXPECT_EQ(documentKindOf(pathOf("Mixed.Csv")), EntryKind::Table);
    EXPECT_EQ(documentKindOf(pathOf("list.csv.txt")), EntryKind::Text);
}

// With no thread to be had, the side work and the read-back run inline: a save still replaces
// the file, and a disk that garbles it is still caught.
TEST_F(OpenDocumentTest, WithoutHelperThreadsTheSaveStillChecksWhatItWrote) {
    writeFile(pathOf("notes.txt"), encrypted("the text on the disk"));
    doc.path = pathOf("notes.txt");
    RefusingThreads refusing;

    setText("edited text that the disk garbles");
    AlteringDurableIo altering;
    altering.threads = &refusing;
    save(masterKey, altering);
    EXPECT_FALSE(outcome.saved);
    EXPECT_TRUE(contains(stderrText, "does not give the text back")) << stderrText;
    EXPECT_EQ(decryptedFile(pathOf("notes.txt")), "the text on the disk");

    setText("edited without a helper");
    FailingDurableIo plain;
    plain.threads = &refusing;
    save(masterKey, plain);
    EXPECT_TRUE(outcome.saved) << stderrText;
    EXPECT_EQ(decryptedFile(pathOf("notes.txt")), "edited without a helper");
    EXPECT_GE(refusing.refused, 4) << "both saves asked for their side work and read-back threads";
}

// Whatever the case of its ending, a table is saved beside it under its own name, as typed.
TEST_F(OpenDocumentTest, TableIsSavedAsANewDocumentBesideIt) {
    const std::string table = "site,note\nmail,hunter2\n";
    for (const auto& [csv, txt] : {std::pair<std::string, std::string>{"list.csv", "list.txt"},
                                   {"Cam LIST.CSV", "Cam LIST.txt"}, {"Mixed.Csv", "Mixed.txt"}}) {
        SCOPED_TRACE(csv);
        writeFile(pathOf(csv), table);
        ASSERT_TRUE(openTable(pathOf(csv)));
        const std::string shown = buffer.text();

        save();
        EXPECT_TRUE(contains(stdoutText, "Saved at: " + pathOf(txt) + "\n"));
        EXPECT_EQ(doc.path, pathOf(txt));
        EXPECT_EQ(doc.kind, EntryKind::Text);
        EXPECT_EQ(decryptedFile(pathOf(txt)), shown);
        EXPECT_EQ(readFile(pathOf(csv)), table);

        setText(shown + "more");
        save();
        EXPECT_EQ(decryptedFile(pathOf(txt)), shown + "more");
        EXPECT_EQ(namesIn(dir), (std::vector<std::string>{csv, txt}));
        fs::remove(pathOf(csv));
        fs::remove(pathOf(txt));
    }
}

// The first save of a table without commas writes its lines as the file has them.
TEST_F(OpenDocumentTest, ATableSavedKeepsItsLines) {
    const std::string table = "site;user;password\nmail;me;hunter2\n";
    writeFile(pathOf("list.csv"), table);
    ASSERT_TRUE(openTable(pathOf("list.csv")));
    save();
    ASSERT_TRUE(outcome.saved) << outcome.message;
    EXPECT_EQ(decryptedFile(pathOf("list.txt")), table);
}

TEST_F(OpenDocumentTest, TableNeverReplacesAnExistingFile) {
    const std::string table = "a,b\n";
    writeFile(pathOf("list.csv"), table);
    writeFile(pathOf("list.txt"), encrypted("an older list"));
    // This name is taken by a file that isn't even a document. A name counts as used because it
    // exists, whatever the file holds.
    writeFile(pathOf("list (2).txt"), "someone else's file\n");
    const std::string olderList = readFile(pathOf("list.txt"));
    ASSERT_TRUE(openTable(pathOf("list.csv")));

    save();
    // With list.txt and "list (2).txt" taken, the count goes on to 3; there is no "list (1).txt"
    // in the sequence.
    EXPECT_EQ(doc.path, pathOf("list (3).txt"));
    EXPECT_TRUE(contains(stdoutText, "Saved at: " + pathOf("list (3).txt") + "\n"));
    EXPECT_EQ(decryptedFile(pathOf("list (3).txt")), "a,b\n___\n\n");
    EXPECT_EQ(readFile(pathOf("list.txt")), olderList);
    EXPECT_EQ(readFile(pathOf("list (2).txt")), "someone else's file\n");
    EXPECT_EQ(readFile(pathOf("list.csv")), table);

    // The second save goes to the name just found and replaces it, so the folder stays at four
    // files and no "list (4).txt" appears.
    setText("edited");
    save();
    EXPECT_EQ(decryptedFile(pathOf("list (3).txt")), "edited");
    EXPECT_EQ(namesIn(dir).size(), 4u);
}

TEST_F(OpenDocumentTest, LinkedDocumentStaysLinked) {
    fs::create_directory(dir / "real");
    writeFile(dir / "real" / "doc.txt", encrypted("before"));
    fs::create_symlink(dir / "real" / "doc.txt", dir / "link.txt");
    ASSERT_TRUE(openDocument(pathOf("link.txt")));
    setText("after");
    save();
    // The replacement has to happen at the link's target, in another folder here. A rename at the
    // link's own place would cut the connection without any error.
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(decryptedFile(dir / "real" / "doc.txt"), "after");
}

// Another user with write access to a shared folder changes what the open document's name (or
// its folder's) leads to between the open and the save. The save writes the file that was
// opened, in the folder it was opened in, or refuses and says why; it never writes through
// anything put in place since, and the file put there keeps its text.
TEST_F(OpenDocumentTest, ASaveWritesTheFileThatWasOpenedAndNothingPutInItsPlace) {
    struct Case {
        const char* name;
        const char* opened;  // relative to the test's folder
        std::function<void(const fs::path& dir)> meanwhile;
        bool saved;
        std::string message;
        const char* written;  // the file that must hold the new text, when saved
    };
    const auto moveAway = [](const fs::path& from, const fs::path& to) { fs::rename(from, to); };
    const Case cases[] = {
        {"the name now links to another document", "shared/notes.txt",
         [&](const fs::path& d) {
             moveAway(d / "shared/notes.txt", d / "shared/notes.old");
             fs::create_symlink(d / "private/diary.txt", d / "shared/notes.txt");
         },
         false, "Not saved: notes.txt was replaced by a link since it was opened", nullptr},
        {"another document took the name", "shared/notes.txt",
         [&](const fs::path& d) {
             moveAway(d / "shared/notes.txt", d / "shared/notes.old");
             fs::copy_file(d / "private/diary.txt", d / "shared/notes.txt");
         },
         false, "Not saved: notes.txt was replaced by another file since it was opened", nullptr},
        {"a link opened on purpose, pointed elsewhere since", "shared/link.txt",
         [&](const fs::path& d) {
             fs::remove(d / "shared/link.txt");
             fs::create_symlink(d / "private/diary.txt", d / "shared/link.txt");
         },
         true, "Saved link.txt", "shared/notes.txt"},
        {"the folder now links to another folder", "shared/notes.txt",
         [&](const fs::path& d) {
             moveAway(d / "shared", d / "moved");
             fs::create_symlink(d / "private", d / "shared");
             fs::copy_file(d / "private/diary.txt", d / "private/notes.txt");
         },
         true, "Saved notes.txt", "moved/notes.txt"},
        {"the file was removed: the name gets the text", "shared/notes.txt",
         [&](const fs::path& d) { fs::remove(d / "shared/notes.txt"); }, true, "Saved notes.txt",
         "shared/notes.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir / "shared");
        fs::create_directories(dir / "private");
        // The other document is of the same password: the check that a replaced file decrypts
        // lets it through.
        writeFile(dir / "private/diary.txt", encrypted("pay Bob 5"));
        writeFile(dir / "shared/notes.txt", encrypted("meeting at noon"));
        fs::create_symlink(dir / "shared/notes.txt", dir / "shared/link.txt");
        ASSERT_TRUE(openDocument(pathOf(c.opened)));
        const std::string diaryBefore = readFile(dir / "private/diary.txt");

        c.meanwhile(dir);
        setText("meeting moved to one");
        save();
        EXPECT_EQ(outcome.saved, c.saved) << outcome.message;
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(readFile(dir / "private/diary.txt"), diaryBefore) << "the other document is untouched";
        if (c.saved) {
            EXPECT_EQ(decryptedFile(dir / c.written), "meeting moved to one");
            EXPECT_TRUE(contains(stdoutText, "Saved at: " + pathOf(c.opened) + "\n")) << stdoutText;
        } else {
            EXPECT_TRUE(contains(stderrText, "Error saving " + pathOf(c.opened) + ": ")) << stderrText;
            EXPECT_FALSE(contains(stdoutText, "Saved at: "));
            EXPECT_EQ(doc.path, pathOf(c.opened)) << "the edits stay with the document";
            EXPECT_EQ(buffer.text(), "meeting moved to one");
            EXPECT_EQ(decryptedFile(dir / "shared/notes.old"), "meeting at noon");
            EXPECT_EQ(namesIn(dir / "shared"), (std::vector<std::string>{"link.txt", "notes.old", "notes.txt"}))
                << "no temporary file is left";
        }
        if (!c.saved) continue;
        // The next save goes to the same file: the one the last save put there.
        setText("and again");
        save();
        EXPECT_TRUE(outcome.saved) << outcome.message;
        EXPECT_EQ(decryptedFile(dir / c.written), "and again");
    }
}

// The steps of a save act in the held folder, but a failure names the document as the user knows
// it, by its path.
TEST_F(OpenDocumentTest, AFailedStepNamesTheDocumentByItsPath) {
    using Step = FailingDurableIo::Step;
    const std::string path = pathOf("notes.txt");
    writeFile(path, encrypted("kept text"));
    ASSERT_TRUE(openDocument(path));
    const struct {
        Step step;
        std::string message;
    } rows[] = {
        {Step::create, "Not saved: cannot create a temporary file for " + path + ": Permission denied"},
        {Step::rename, "Not saved: cannot replace " + path + ": Permission denied"},
    };
    for (const auto& row : rows) {
        FailingDurableIo failing({row.step, 1, 0, EACCES});
        setText("new text");
        save(masterKey, failing);
        EXPECT_EQ(outcome.message, row.message);
        EXPECT_TRUE(contains(stderrText, "Error saving " + path + ": " + row.message.substr(11))) << stderrText;
        EXPECT_EQ(decryptedFile(path), "kept text");
    }
}

TEST_F(OpenDocumentTest, TextLongerThanTheEditorIsRefused) {
    constexpr std::size_t limit = EditorBuffer::capacity - 1;  // 999,998 characters
    struct Case {
        const char* name;
        bool table;
        std::size_t length;
        bool opens;
    };
    // Both kinds are tried at exactly the limit and one character above it, to catch a comparison
    // that is off by one in either path.
    const Case cases[] = {
        {"document at the limit", false, limit, true},
        {"document one over", false, limit + 1, false},
        {"table at the limit", true, limit, true},
        {"table one over", true, limit + 1, false},
    };
    for (const Case& c : cases) {
        const std::string path = pathOf(c.table ? "big.csv" : "big.txt");
        const std::string text(c.length, 'x');  // no comma, no "note": the table adds nothing
        writeFile(path, c.table ? text : encrypted(text));
        // The name is just a marker and no such file is needed: a refused opening has to leave it,
        // and the text below, as they are.
        doc.path = "previous.txt";
        setText("keep me");

        const bool opened = c.table ? openTable(path) : openDocument(path);
        EXPECT_EQ(opened, c.opens) << c.name;
        if (c.opens) {
            EXPECT_EQ(buffer.text().size(), c.length) << c.name;
            EXPECT_EQ(doc.path, path) << c.name;
        } else {
            // A text that is too long must be refused as a whole. A shortened one in the editor
            // would lose its end at the next save.
            EXPECT_EQ(buffer.text(), "keep me") << c.name;
            EXPECT_EQ(doc.path, "previous.txt") << c.name;
            EXPECT_TRUE(contains(stderrText, "Error opening file: " + path)) << c.name;
            EXPECT_FALSE(contains(stdoutText, "Opening file: ")) << c.name;
        }
    }
}

}  // namespace
