// Every durable write of the vault (document save, table save, export, login record with its
// stage file, preference) failing at each of its steps through a failing stand-in, and on real
// file systems that refuse it: a full tmpfs, a read-only mount, a file-size limit. Whatever
// fails, the old file keeps its old content, no temporary file is left and the failure is
// reported. Prints each table as case | expected | seen.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "auth/LoginRecordStore.h"
#include "browser/Listing.h"
#include "crypto/DocumentCipher.h"
#include "documents/OpenDocument.h"
#include "documents/Options.h"
#include "platform/DirectoryLister.h"
#include "platform/DurableFile.h"
#include "platform/SecureRandom.h"
#include "platform/Services.h"
#include "support/FailingDurableIo.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Step = FailingDurableIo::Step;

const unsigned char zeroIv[16] = {};
const std::string masterKey = "Vault-key-16byte";
const std::string oldText = "old text of the document";
const std::string oldPassword = "old-password-16b";
const std::string newPassword = "new-password-of-24-bytes";
// A stage file the writer would never write, so a replaced one is told from the old one.
const std::string oldStageFile = "Stage: 1\nkept from an earlier run\n";

// Several pages of text, so a write can fail inside a page, at its end and in the next one.
std::string longText(const std::string& word) {
    std::string text;
    for (int i = 0; text.size() < 6000; ++i) text += word + " line " + std::to_string(i) + "\n";
    return text;
}
const std::string newText = longText("new");

std::string tableFile() {
    std::string table;
    for (int i = 0; i < 200; ++i) table += "site " + std::to_string(i) + ",user " + std::to_string(i) + "\n";
    return table;
}

std::string encrypted(const std::string& plaintext) {
    std::string hex;
    if (!DocumentCipher::encryptChecked(zeroIv, plaintext, hex, masterKey)) return "";
    return hex + "\n";
}

// "missing", "unreadable", or the document's text.
std::string documentText(const fs::path& path) {
    if (!fs::exists(path)) return "missing";
    std::string plaintext;
    StreamCapture quiet(std::cerr);
    if (!decryptedText(zeroIv, readFile(path), plaintext, masterKey)) return "unreadable";
    return plaintext;
}

std::string named(const std::string& text, const std::string& oldOne, const std::string& newOne) {
    if (text == oldOne) return "old";
    if (text == newOne) return "new";
    return text.size() > 40 ? "other content" : "\"" + text + "\"";
}

// What a write gave back: whether it says it wrote, and what the user is shown.
struct Attempt {
    bool written = false;
    std::string status;
};

// One kind of durable write, from preparing its old files to telling old content from new.
// Kinds that use the vault's relative state files run with the scenario folder as the
// working directory.
struct WriteKind {
    std::string name;
    std::vector<std::string> files;  // the durable writes it makes, in order
    std::string errorLine;           // how its report on standard error starts
    bool showsStatus;                // whether the user is told on screen (the login record: set-up only)
    std::function<void(const fs::path&)> prepare;
    std::function<Attempt(const fs::path&, DurableIo&)> attempt;
    // "old", "new" or what else the files hold.
    std::function<std::string(const fs::path&)> state;
    // The state once the first of two files is in place and the second is not.
    std::string between;
};

std::vector<WriteKind> writeKinds() {
    std::vector<WriteKind> kinds;
    kinds.push_back({"document save", {"document"}, "Error saving", true,
                     [](const fs::path& dir) { writeFile(dir / "notes.txt", encrypted(oldText)); },
                     [](const fs::path& dir, DurableIo& io) {
                         OpenDocument doc;
                         EditorBuffer buffer;
                         doc.path = (dir / "notes.txt").string();
                         static_cast<void>(buffer.assign(newText));
                         doc.saveRequested = true;
                         const SaveOutcome outcome = doc.save(masterKey, zeroIv, buffer, io);
                         return Attempt{outcome.saved, outcome.message};
                     },
                     [](const fs::path& dir) { return named(documentText(dir / "notes.txt"), oldText, newText); },
                     ""});

    // The table's underlined text, as the editor shows it; set by prepare.
    auto shownTable = std::make_shared<std::string>();
    kinds.push_back({"table save", {"document"}, "Error saving", true,
                     [shownTable](const fs::path& dir) {
                         writeFile(dir / "list.csv", tableFile());
                         OpenDocument doc;
                         EditorBuffer buffer;
                         std::string whyNot;
                         StreamCapture quiet(std::cout);
                         if (openCsvDocument(doc, (dir / "list.csv").string(), masterKey, buffer, whyNot)) {
                             *shownTable = buffer.text();
                         }
                     },
                     [](const fs::path& dir, DurableIo& io) {
                         OpenDocument doc;
                         EditorBuffer buffer;
                         std::string whyNot;
                         if (!openCsvDocument(doc, (dir / "list.csv").string(), masterKey, buffer, whyNot)) {
                             return Attempt{false, "table not opened: " + whyNot};
                         }
                         doc.saveRequested = true;
                         const SaveOutcome outcome = doc.save(masterKey, zeroIv, buffer, io);
                         return Attempt{outcome.saved, outcome.message};
                     },
                     [shownTable](const fs::path& dir) {
                         if (readFile(dir / "list.csv") != tableFile()) return std::string("table changed");
                         const std::string saved = documentText(dir / "list.txt");
                         return saved == "missing" ? "old" : named(saved, "", *shownTable);
                     },
                     ""});

    // Save As writes a new document and never the one it was opened from.
    kinds.push_back({"save as", {"document"}, "Error saving", true,
                     [](const fs::path& dir) { writeFile(dir / "notes.txt", encrypted(oldText)); },
                     [](const fs::path& dir, DurableIo& io) {
                         OpenDocument doc;
                         EditorBuffer buffer;
                         doc.path = (dir / "notes.txt").string();
                         static_cast<void>(buffer.assign(newText));
                         const SaveOutcome outcome = doc.saveAs(masterKey, zeroIv, buffer, (dir / "copy.txt").string(), io);
                         return Attempt{outcome.saved, outcome.message};
                     },
                     [](const fs::path& dir) {
                         if (documentText(dir / "notes.txt") != oldText) return std::string("original changed");
                         const std::string saved = documentText(dir / "copy.txt");
                         return saved == "missing" ? "old" : named(saved, "", newText);
                     },
                     ""});

    kinds.push_back({"export", {"export file"}, "Error exporting", true,
                     [](const fs::path& dir) { writeFile(dir / "notes_Export.txt", "older export\n"); },
                     [](const fs::path& dir, DurableIo& io) {
                         OpenDocument doc;
                         doc.exportRequested = true;
                         const SaveOutcome outcome = doc.exportPlain(dir.string(), newText, "notes.txt", io);
                         return Attempt{outcome.saved, outcome.message};
                     },
                     [](const fs::path& dir) {
                         return named(readFile(dir / "notes_Export.txt"), "older export\n", newText + "\n");
                     },
                     ""});

    // The set-up screen writing a record again after the stage file was lost.
    kinds.push_back({"login record", {"record", "stage file"}, "Error writing", false,
                     [](const fs::path&) {
                         auto random = makeSystemSecureRandom();
                         StreamCapture quiet(std::cerr);
                         static_cast<void>(LoginRecordStore::writeRecord(oldPassword, *random));
                         writeFile(LoginRecordStore::stagePath, oldStageFile);
                     },
                     [](const fs::path&, DurableIo& io) {
                         auto random = makeSystemSecureRandom();
                         return Attempt{LoginRecordStore::writeRecord(newPassword, *random, io), ""};
                     },
                     [](const fs::path&) {
                         StreamCapture quiet(std::cerr);
                         const auto checks = [](const std::string& password) {
                             SecretBytes found;
                             return LoginRecordStore::checkPassword(password, found, zeroIv) && found.equals(password);
                         };
                         const std::string record =
                             checks(oldPassword) ? "old" : checks(newPassword) ? "new" : "unusable";
                         const std::string stage = named(readFile(LoginRecordStore::stagePath), oldStageFile, "Stage: 1\n");
                         if (record == stage) return record;
                         return record + " record, " + stage + " stage";
                     },
                     "new record, old stage"});

    kinds.push_back({"preference", {"preference file"}, "Error writing", true,
                     [](const fs::path&) { writeFile("src/Saves/AFKTimerPreferences.txt", "App lock (min): 7\n"); },
                     [](const fs::path&, DurableIo& io) {
                         std::string whyNot;
                         const bool written = saveAutoLockMinutes(12, whyNot, io);
                         return Attempt{written, whyNot};
                     },
                     [](const fs::path&) {
                         std::int32_t minutes = 5;
                         StreamCapture quiet(std::cout);
                         loadAutoLockMinutes(minutes);
                         return minutes == 7 ? std::string("old") : minutes == 12 ? "new" : std::to_string(minutes);
                     },
                     ""});
    return kinds;
}

// Hidden files anywhere under dir: the only kind of file a write stages.
std::vector<std::string> leftoversUnder(const fs::path& dir) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind('.', 0) == 0) found.push_back(fs::relative(it->path(), dir).string());
    }
    return found;
}

// Runs one attempt of kind in dir (the working directory) and says what came of it.
std::string attemptAndDescribe(const WriteKind& kind, const fs::path& dir, DurableIo& io) {
    Attempt attempt;
    std::string errors;
    {
        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        attempt = kind.attempt(dir, io);
        errors = err.text();
    }
    const bool errorReported = errors.find(kind.errorLine) != std::string::npos;
    const bool told = !kind.showsStatus || (!attempt.status.empty() && attempt.status.rfind("Saved ", 0) != 0 &&
                                           attempt.status.rfind("Exported ", 0) != 0);
    const std::vector<std::string> leftovers = leftoversUnder(dir);
    std::string seen = std::string(attempt.written ? "written" : "refused") + ", " + kind.state(dir) + ", ";
    if (leftovers.empty()) {
        seen += "no temp";
    } else {
        seen += "left";
        for (const std::string& name : leftovers) seen += " " + name;
    }
    if (attempt.written) return seen + (errorReported ? ", reported" : ", silent");
    return seen + (errorReported && told ? ", reported" : errorReported ? ", stderr only" : ", silent");
}

std::string expectedAfterFailure(const WriteKind& kind, const FailingDurableIo::Fault& fault) {
    const int files = static_cast<int>(kind.files.size());
    // A file already moved into place stays there: only the folder flush fails after the move.
    const bool moved = fault.step == Step::flushFolder;
    const bool allNew = moved && fault.file == files;
    const bool allOld = !moved && fault.file == 1;
    // A login record in place counts as written: set-up moves on, and the vault reads it from
    // then on. The warning is still reported.
    if (moved && kind.name == "login record") return "written, new, no temp, reported";
    const std::string state = allNew ? "new" : allOld ? "old" : kind.between;
    return "refused, " + state + ", no temp, reported";
}

// A fresh folder that is the working directory while the object lives, with the vault's
// src/Saves in it.
class ScenarioFolder {
public:
    explicit ScenarioFolder(const fs::path& existing = {}) : previous(fs::current_path()) {
        if (existing.empty()) {
            std::string pattern = (fs::temp_directory_path() / "larkvane-faults-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
            root = pattern;
            owned = true;
        } else {
            root = existing;
        }
        fs::current_path(root);
        fs::create_directories(root / "src" / "Saves");
    }
    ~ScenarioFolder() {
        std::error_code ignored;
        fs::current_path(previous, ignored);
        if (owned) fs::remove_all(root, ignored);
    }
    ScenarioFolder(const ScenarioFolder&) = delete;
    ScenarioFolder& operator=(const ScenarioFolder&) = delete;
    [[nodiscard]] const fs::path& path() const { return root; }

private:
    fs::path previous;
    fs::path root;
    bool owned = false;
};

struct Row {
    std::string label, expected, seen;
};

void printTable(const std::string& title, const std::vector<Row>& rows) {
    std::printf("\n%s\n%-62s | %-38s | %s\n", title.c_str(), "case", "expected", "seen");
    for (const Row& r : rows) std::printf("%-62s | %-38s | %s\n", r.label.c_str(), r.expected.c_str(), r.seen.c_str());
    std::fflush(stdout);
}

std::string stepLabel(const FailingDurableIo::Fault& fault, std::size_t size) {
    switch (fault.step) {
        case Step::none: return "no fault";
        case Step::create: return "create";
        case Step::write:
            return "write after " + std::to_string(fault.afterBytes) + " of " + std::to_string(size) + " bytes";
        case Step::flush: return "fsync";
        case Step::close: return "close";
        case Step::rename: return "rename";
        case Step::flushFolder: return "folder fsync";
    }
    return "?";
}

class DurableWriteFaults : public ::testing::Test {
protected:
    // Login records at the test cost: a row must not pay a quarter second per derivation.
    LoginRecordStore::TestCostScope cheapRecords;
};

TEST_F(DurableWriteFaults, EveryStepOfEveryWriteFailsWithoutHarm) {
    std::vector<Row> rows;
    for (const WriteKind& kind : writeKinds()) {
        // How many bytes each of its files takes, from one write that succeeds.
        std::vector<std::size_t> sizes;
        {
            ScenarioFolder scenario;
            kind.prepare(scenario.path());
            FailingDurableIo counting;
            const std::string seen = attemptAndDescribe(kind, scenario.path(), counting);
            rows.push_back({kind.name + ": no fault", "written, new, no temp, silent", seen});
            EXPECT_EQ(seen, rows.back().expected) << kind.name;
            sizes = counting.bytesPerFile;
            ASSERT_EQ(sizes.size(), kind.files.size()) << kind.name;
        }

        for (int file = 1; file <= static_cast<int>(kind.files.size()); ++file) {
            const std::size_t size = sizes[static_cast<std::size_t>(file - 1)];
            std::vector<FailingDurableIo::Fault> faults = {{Step::create, file, 0, ENOSPC}};
            for (const std::size_t after : std::set<std::size_t>{0, 1, 4095, 4096, size - 1}) {
                if (after < size) faults.push_back({Step::write, file, after, ENOSPC});
            }
            for (const Step step : {Step::flush, Step::close, Step::rename, Step::flushFolder}) {
                faults.push_back({step, file, 0, EIO});
            }
            for (const FailingDurableIo::Fault& fault : faults) {
                std::string label = kind.name + ": ";
                if (kind.files.size() > 1) label += kind.files[static_cast<std::size_t>(file - 1)] + " ";
                label += stepLabel(fault, size);
                ScenarioFolder scenario;
                kind.prepare(scenario.path());
                FailingDurableIo failing(fault);
                const std::string seen = attemptAndDescribe(kind, scenario.path(), failing);
                rows.push_back({label, expectedAfterFailure(kind, fault), seen});
                EXPECT_TRUE(failing.fired) << label << ": the fault never struck";
                EXPECT_EQ(seen, rows.back().expected) << label;
            }
        }
    }
    printTable("Fault table, failing stand-in", rows);
}

// A temporary file that a crash leaves behind carries one of its target's temporary names; the
// next write of that target removes it, and never anything else of a similar name.
TEST_F(DurableWriteFaults, NextWriteRemovesStaleTemporariesOfItsOwnTargetOnly) {
    ScenarioFolder scenario;
    const fs::path dir = scenario.path();
    const std::string target = (dir / "notes.txt").string();
    writeFile(target, "old\n");
    // The last one a backup that an interrupted replacement left beside its document: older text.
    const std::vector<std::string> stale = {".notes.txt.a1B2c3", ".notes.txt.ZZZZZZ", ".notes.txt.~a1B2c3"};
    for (const std::string& name : stale) writeFile(dir / name, "half a save");
    const std::vector<std::string> kept = {
        ".notes.txt.abc12",       // five random characters
        ".notes.txt.abc1234",     // seven
        ".notes.txt.ab-12c",      // not one of mkstemp's characters
        "notes.txt.a1B2c3",       // not hidden
        ".other.txt.a1B2c3",      // another document's
        ".notes.txt.a1B2c3.txt",  // longer
        ".notes.txt.Folder",      // a folder
        ".notes.txt.Linked",      // a link, to a file that must survive
        ".notes.txt.Fifo01",      // a FIFO
    };
    for (const std::string& name : kept) {
        if (name == ".notes.txt.Folder") {
            fs::create_directory(dir / name);
        } else if (name == ".notes.txt.Linked") {
            writeFile(dir / "precious", "keep me");
            fs::create_symlink(dir / "precious", dir / name);
        } else if (name == ".notes.txt.Fifo01") {
            ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0);
        } else {
            writeFile(dir / name, "not a leftover of this document");
        }
    }

    std::string error;
    ASSERT_TRUE(DurableFile::write(target, "new\n", error)) << error;
    EXPECT_EQ(readFile(target), "new\n");
    for (const std::string& name : stale) EXPECT_FALSE(fs::exists(fs::symlink_status(dir / name))) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(dir / name))) << name;
    EXPECT_EQ(readFile(dir / "precious"), "keep me");

    // A name too long to take the temporary name's additions still gets a temporary file, and
    // its leftovers are found again.
    const std::string longName = std::string(250, 'n') + ".txt";
    writeFile(dir / ("." + longName.substr(0, 247) + ".Qw3rty"), "half a save");
    ASSERT_TRUE(DurableFile::write((dir / longName).string(), "long\n", error)) << error;
    EXPECT_EQ(readFile(dir / longName), "long\n");
    EXPECT_FALSE(fs::exists(dir / ("." + longName.substr(0, 247) + ".Qw3rty")));

    // Cut where a character ends: byte 247 falls inside the 82nd of these three-byte characters.
    std::string wideName = "ab";
    for (int i = 0; i < 84; ++i) wideName += "\xE6\x96\x87";
    FailingDurableIo watched;
    std::string staged;
    watched.beforeRename = [&staged](const std::string& path) { staged = fs::path(path).filename().string(); };
    ASSERT_TRUE(DurableFile::write((dir / wideName).string(), "wide\n", error, watched)) << error;
    EXPECT_EQ(readFile(dir / wideName), "wide\n");
    EXPECT_EQ(staged.substr(0, 247), "." + wideName.substr(0, 245) + ".") << staged;
    EXPECT_EQ(staged.size(), 253u);
    EXPECT_TRUE(DurableFile::isTemporaryNameOf(staged, (dir / wideName).string()));
    const std::string backup = fs::path(DurableFile::backupTemplate((dir / wideName).string())).filename().string();
    EXPECT_EQ(backup, "." + wideName.substr(0, 245) + ".~XXXXXX");
}

// The file list never offers a staged file, whatever the document's permissions: the staged
// file of a program-like document (execute bits set) must not be listed as a program either.
TEST_F(DurableWriteFaults, AStagedFileIsNeverListed) {
    ScenarioFolder scenario;
    const auto lister = makeSystemDirectoryLister();
    for (const unsigned mode : {0600u, 0644u, 0755u, 06777u}) {
        SCOPED_TRACE(mode);
        const fs::path path = scenario.path() / "notes.txt";
        writeFile(path, encrypted(oldText));
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        FailingDurableIo watching;
        std::vector<std::string> listedStaged;
        int renames = 0;
        watching.beforeRename = [&](const std::string& staged) {
            ++renames;
            std::vector<DirectoryItem> items;
            ASSERT_TRUE(lister->list(scenario.path().string(), items));
            for (const DirectoryItem& item : items) {
                if (item.name == fs::path(staged).filename().string() && classifyItem(item).has_value()) {
                    listedStaged.push_back(item.name + " as " + ruleOf(*classifyItem(item)).typeLabel);
                }
            }
        };
        OpenDocument doc;
        EditorBuffer buffer;
        doc.path = path.string();
        ASSERT_TRUE(buffer.assign(newText));
        doc.saveRequested = true;
        StreamCapture out(std::cout);
        ASSERT_TRUE(doc.save(masterKey, zeroIv, buffer, watching).saved);
        EXPECT_EQ(renames, 1);
        EXPECT_EQ(listedStaged, std::vector<std::string>{});
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode & 0666) << "read and write bits stay, nothing else";
        fs::remove(path);
    }
}

// --- Real file systems -------------------------------------------------------------------------

// Runs body in a child process. Returns what body returned, or how the child ended if it did
// not get that far (killed by a signal, exited).
std::string inChild(const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) return "pipe failed";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(channel[0]);
        std::string result;
        try {
            result = body();
        } catch (const std::exception& e) {
            result = std::string("exception: ") + e.what();
        }
        std::size_t sent = 0;
        while (sent < result.size()) {
            const ssize_t n = ::write(channel[1], result.data() + sent, result.size() - sent);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char chunk[4096];
    for (ssize_t n; (n = ::read(channel[0], chunk, sizeof chunk)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        result.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) return std::string("killed by SIG") + ::sigabbrev_np(WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "exited with " + std::to_string(WEXITSTATUS(status));
    return result;
}

// Mounts made from here on are this process's own and vanish with it.
std::string enterOwnMountNamespace() {
    if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("making mounts private: ") + std::strerror(errno);
    }
    return "";
}

std::string mountTmpfs(const fs::path& at, const char* size) {
    const std::string options = std::string("size=") + size + ",mode=0700";
    if (::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        return std::string("mounting a tmpfs: ") + std::strerror(errno);
    }
    return "";
}

// Takes every block left on the file system of dir.
void fillUp(const fs::path& dir) {
    const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string block(65536, 'f');
    for (std::size_t chunk : {std::size_t{65536}, std::size_t{4096}, std::size_t{1}}) {
        while (::write(fd, block.data(), chunk) > 0) {
        }
    }
    ::close(fd);
}

struct Condition {
    const char* name;
    // Set up in the child before the old files are written; returns why not, if it can't.
    std::function<std::string(const fs::path&)> mount;
    // Turns the folder against the write once the old files are in place.
    std::function<std::string(const fs::path&)> restrict;
};

std::string runUnder(const Condition& condition, const WriteKind& kind, const fs::path& dir) {
    return inChild([&]() -> std::string {
        if (const std::string why = condition.mount(dir); !why.empty()) return "skip: " + why;
        ScenarioFolder scenario(dir);
        kind.prepare(dir);
        if (const std::string why = condition.restrict(dir); !why.empty()) return "skip: " + why;
        return attemptAndDescribe(kind, dir, systemDurableIo());
    });
}

fs::path freshFolder() {
    std::string pattern = (fs::temp_directory_path() / "larkvane-mount-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

TEST_F(DurableWriteFaults, FullAndReadOnlyFileSystemsRefuseWithoutHarm) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs and a read-only file system needs root";
    const auto ownTmpfs = [](const char* size) {
        return [size](const fs::path& dir) {
            const std::string why = enterOwnMountNamespace();
            return why.empty() ? mountTmpfs(dir, size) : why;
        };
    };
    const Condition conditions[] = {
        {"full tmpfs", ownTmpfs("256k"),
         [](const fs::path& dir) {
             fillUp(dir);
             return std::string();
         }},
        {"read-only mount", ownTmpfs("1m"),
         [](const fs::path& dir) {
             if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
                 return std::string("remounting read-only: ") + std::strerror(errno);
             }
             return std::string();
         }},
    };
    std::vector<Row> rows;
    for (const Condition& condition : conditions) {
        for (const WriteKind& kind : writeKinds()) {
            const fs::path dir = freshFolder();
            ASSERT_FALSE(dir.empty());
            const std::string seen = runUnder(condition, kind, dir);
            std::error_code ignored;
            fs::remove_all(dir, ignored);
            if (seen.rfind("skip: ", 0) == 0) GTEST_SKIP() << condition.name << ": " << seen.substr(6);
            rows.push_back({std::string(condition.name) + ": " + kind.name, "refused, old, no temp, reported", seen});
            EXPECT_EQ(seen, rows.back().expected) << rows.back().label;
        }
    }
    printTable("Fault table, real file systems", rows);
}

// A write past the file-size limit raises SIGXFSZ, which ends a process by default. The vault
// sets it aside at start-up (building its system services), so the write fails with EFBIG.
TEST_F(DurableWriteFaults, FileSizeLimitFailsTheWriteInsteadOfEndingTheVault) {
    constexpr rlim_t limit = 10;  // bytes: less than any of the files
    const auto limited = [&](const WriteKind& kind, bool startUp) {
        const fs::path dir = freshFolder();
        const std::string seen = inChild([&]() -> std::string {
            ::signal(SIGXFSZ, SIG_DFL);
            ScenarioFolder scenario(dir);
            kind.prepare(dir);
            std::unique_ptr<SystemServices> system;
            if (startUp) system = std::make_unique<SystemServices>();
            const rlimit fileSize{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) return std::string("skip: setrlimit failed");
            return attemptAndDescribe(kind, dir, startUp ? *system->services().durableIo : systemDurableIo());
        });
        std::error_code ignored;
        fs::remove_all(dir, ignored);
        return seen;
    };
    std::vector<Row> rows;
    for (const WriteKind& kind : writeKinds()) {
        const std::string seen = limited(kind, true);
        if (seen.rfind("skip: ", 0) == 0) GTEST_SKIP() << seen.substr(6);
        rows.push_back({"ulimit -f " + std::to_string(limit) + ": " + kind.name, "refused, old, no temp, reported",
                        seen});
        EXPECT_EQ(seen, rows.back().expected) << rows.back().label;
    }
    // Without the start-up setting the same write ends the process: the limit really bites.
    rows.push_back({"ulimit -f, signal left at its default: document save", "killed by SIGXFSZ",
                    limited(writeKinds().front(), false)});
    EXPECT_EQ(rows.back().seen, rows.back().expected);
    printTable("Fault table, file-size limit", rows);
}

}  // namespace
