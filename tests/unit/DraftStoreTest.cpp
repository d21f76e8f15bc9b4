#include "documents/DraftStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileIdentity.h"
#include "platform/Services.h"
#include "support/FailingDurableIo.h"
#include "support/ForwardingDurableIo.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Two keys stand for two vaults: a draft sealed under one must not open under the other, even for
// the same document path.
const SecretBytes sealKey = Seal::deriveKey("record-key-of-thirty-two-bytes!!");
const SecretBytes otherKey = Seal::deriveKey("another-record-key-thirty-two-b!");
const std::string diaryPath = "/home/ann/Documents/secret-diary.txt";
const std::string notesPath = "/home/ann/notes.txt";

// Views of text and path, which outlive the call they are made for.
DraftSource source(const std::string& text, const std::string& path = diaryPath) {
    // The title is what follows the last slash: in "/home/ann/notes.txt" rfind gives 9, so the
    // view starts at 10 with "notes.txt". Without a slash, npos + 1 wraps to 0 and the whole path
    // is the title.
    return DraftSource{text, path, std::string_view(path).substr(path.rfind('/') + 1), true};
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    // With an error code the iterator does not throw for a folder that is missing; it is then at
    // its end and the list stays empty. Tests use that to accept a folder that was never made.
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(folder, missing)) names.push_back(entry.path().filename().string());
    // The order of a directory listing is unspecified, so names are sorted before they are
    // compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// The system's calls, except that creating a draft's temporary file waits while the gate is shut:
// the helper is then held inside a write, and the test can queue behind it. The draft record's
// own writes pass.
class GatedDurableIo final : public ForwardingDurableIo {
public:
    int createTemporary(std::string& pathTemplate) override {
        if (pathTemplate.find(DraftStore::recordSuffix) != std::string::npos) return real.createTemporary(pathTemplate);
        std::unique_lock<std::mutex> lock(mutex);
        ++created;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
        lock.unlock();
        return real.createTemporary(pathTemplate);
    }

    bool heldWithin(std::chrono::seconds deadline) {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is tested before waiting, so a helper that reached the gate earlier is not
        // missed. False means the deadline passed with no file begun.
        return changed.wait_for(lock, deadline, [this] { return created > 0; });
    }
    void release() {
        const std::lock_guard<std::mutex> lock(mutex);
        // The gate stays open from here on: later writes in the same test pass straight through.
        open = true;
        changed.notify_all();
    }
    int writes() {
        // Counts temporary files begun, which stands for the number of drafts written, since
        // requests replaced in the queue do not get this far.
        const std::lock_guard<std::mutex> lock(mutex);
        return created;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int created = 0;
    bool open = false;
};

class DraftStoreTest : public ::testing::Test {
protected:
    // The system's lister and random source, as the App passes them, over io.
    const Services& servicesWith(DurableIo& io) {
        services.directories = makeSystemDirectoryLister();
        services.random = random.get();
        services.durableIo = &io;
        return services;
    }
    const Services& system() { return servicesWith(systemDurableIo()); }

    // The helper thread writes each report on the C error stream as it queues it: the test takes
    // that stream, and at its end it must hold the reports the test took, in order, and no more.
    void SetUp() override { ::testing::internal::CaptureStderr(); }
    void TearDown() override { EXPECT_EQ(::testing::internal::GetCapturedStderr(), reportLines); }

    std::vector<std::string> reportsOf(DraftStore& store) {
        std::vector<std::string> reports;
        std::string message;
        while (store.takeReport(message)) {
            reports.push_back(message);
            reportLines += message + '\n';
        }
        return reports;
    }

    fs::path folder() const { return sandbox.path() / "src" / "Saves" / "drafts"; }
    fs::path record() const { return sandbox.path() / "src" / "Saves" / "drafts.record"; }
    // A draft sealed without this store, as another vault or an earlier build wrote it: version
    // 1, which names no file and holds no count.
    std::string sealedDraft(const SecretBytes& key, const std::string& text, const std::string& path) {
        Seal::Work work;
        work.text.assign(text);
        work.path.assign(path);
        work.title.assign(path.substr(path.rfind('/') + 1));
        std::string sealed, error;
        EXPECT_TRUE(Seal::close(key, work, *random, sealed, error)) << error;
        EXPECT_EQ(static_cast<unsigned char>(sealed[3]), Seal::version);
        return sealed;
    }
    // The draft record as a vault has it after its first draft, so later writes find it there.
    void beginRecord() {
        DraftStore store(system());
        store.remove(sealKey, "/nothing");
        ASSERT_TRUE(store.settle());
        ASSERT_TRUE(fs::exists(record()));
        ASSERT_TRUE(reportsOf(store).empty());
    }
    fs::path draftOf(const std::string& path) const { return folder() / DraftStore::fileNameOf(path); }

    SandboxDirectory sandbox;
    std::unique_ptr<SecureRandom> random = makeSystemSecureRandom();
    Services services;
    std::string reportLines;
};

TEST_F(DraftStoreTest, DraftsRoundTripSealedUnderANameThatSaysNothing) {
    std::string large;
    while (large.size() < EditorBuffer::capacity - 1) large += "Konto 4711, PIN 0815 \xE2\x80\x94 r\xC3\xA9sum\xC3\xA9.\n";
    large.resize(EditorBuffer::capacity - 1);
    const struct {
        const char* label;
        std::string text;
        bool now;
    } rows[] = {
        {"empty", "", false},
        {"emoji, a NUL byte and Latin-1", std::string("Dear diary \xF0\x9F\x94\x91 \0 caf\xE9", 19), true},
        {"the longest text", large, false},
    };
    DraftStore store(system());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        std::string error;
        if (row.now) {
            ASSERT_TRUE(store.writeNow(sealKey, source(row.text), error)) << error;
        } else {
            store.writeLater(sealKey, source(row.text));
            ASSERT_TRUE(store.settle());
        }
        Seal::Work work;
        std::string whyNot;
        ASSERT_EQ(store.load(diaryPath, sealKey, work, whyNot), DraftStore::Found::draft) << whyNot;
        EXPECT_EQ(work.text.view(), row.text);
        EXPECT_EQ(work.path.view(), diaryPath);
        EXPECT_EQ(work.title.view(), "secret-diary.txt");
        EXPECT_TRUE(work.editorOpen);
    }
    EXPECT_TRUE(reportsOf(store).empty());

    // One file, named by the path's SHA-256 alone (computed outside this code base), private to
    // the user, holding neither the text nor the names.
    EXPECT_EQ(DraftStore::fileNameOf("/home/ann/notes.txt"),
              "9e217c196c2c8eddb77a94a0a45ae7741c158dc81618d00151c340bf0d2c4821.draft");
    const std::string name = DraftStore::fileNameOf(diaryPath);
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{name});
    for (const char* part : {"secret", "diary", "ann", "Documents", "txt"}) EXPECT_EQ(name.find(part), std::string::npos);
    const std::string content = readFile(draftOf(diaryPath));
    for (const char* part : {"Dear diary", "secret-diary", "Konto 4711"}) EXPECT_EQ(content.find(part), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(draftOf(diaryPath).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);
}

TEST_F(DraftStoreTest, ADraftKeepsWhatTheEditorKnewOfItsText) {
    const std::string text = "name,caf\xE9\n";
    DraftSource work = source(text);
    work.readOnly = true;
    work.kind = EntryKind::Table;
    work.view = EditorView{2, 5, 1};
    DraftStore store(system());
    std::string error;
    ASSERT_TRUE(store.writeNow(sealKey, work, error)) << error;
    Seal::Work back;
    std::string whyNot;
    ASSERT_EQ(store.load(diaryPath, sealKey, back, whyNot), DraftStore::Found::draft) << whyNot;
    EXPECT_TRUE(back.stateRecorded);
    EXPECT_TRUE(back.readOnly);
    EXPECT_EQ(back.kind, EntryKind::Table);
    const EditorView place = placeOf(back);
    EXPECT_EQ(place.anchor, 2u);
    EXPECT_EQ(place.caret, 5u);
    EXPECT_EQ(place.top, 1u);
}

TEST_F(DraftStoreTest, OnlyTheLatestRequestIsWrittenAndRemovalComesAfterIt) {
    GatedDurableIo gate;
    DraftStore store(servicesWith(gate));
    store.writeLater(sealKey, source("first"));
    ASSERT_TRUE(gate.heldWithin(std::chrono::seconds(5)));
    // The helper is inside the first write; these queue behind it, each replacing the last.
    store.writeLater(sealKey, source("second"));
    store.writeLater(sealKey, source("third"));
    store.writeLater(sealKey, source("notes", notesPath));
    gate.release();
    ASSERT_TRUE(store.settle());
    EXPECT_EQ(gate.writes(), 3);
    Seal::Work work;
    std::string whyNot;
    ASSERT_EQ(store.load(diaryPath, sealKey, work, whyNot), DraftStore::Found::draft) << whyNot;
    EXPECT_EQ(work.text.view(), "third");

    // A removal asked for right after a write wins over it, as a save right after an edit does.
    store.writeLater(sealKey, source("fourth"));
    store.remove(sealKey, diaryPath);
    EXPECT_EQ(store.load(diaryPath, sealKey, work, whyNot), DraftStore::Found::none);
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{DraftStore::fileNameOf(notesPath)});
    store.remove(sealKey, notesPath);
    ASSERT_TRUE(store.settle());
    EXPECT_TRUE(namesIn(folder()).empty());
    EXPECT_EQ(store.mostRecent(sealKey, work, whyNot), DraftStore::Found::none);
    EXPECT_TRUE(reportsOf(store).empty());
}

TEST_F(DraftStoreTest, ADraftUnderAnotherKeyIsKeptAndReportedOnce) {
    DraftStore store(system());
    std::string error;
    ASSERT_TRUE(store.writeNow(sealKey, source("my notes", notesPath), error)) << error;
    // Another vault's draft, copied in; the newer one.
    const std::string foreign = sealedDraft(otherKey, "someone else's diary", diaryPath);
    writeFile(draftOf(diaryPath), foreign);
    fs::last_write_time(draftOf(notesPath), fs::last_write_time(draftOf(diaryPath)) - std::chrono::hours(1));

    Seal::Work work;
    std::string whyNot;
    for (int unlock = 0; unlock < 2; ++unlock) {
        ASSERT_EQ(store.mostRecent(sealKey, work, whyNot), DraftStore::Found::draft) << whyNot;
        EXPECT_EQ(work.text.view(), "my notes");
        EXPECT_EQ(work.path.view(), notesPath);
    }
    EXPECT_EQ(store.load(diaryPath, sealKey, work, whyNot), DraftStore::Found::unusable);
    EXPECT_NE(whyNot.find("does not open"), std::string::npos) << whyNot;
    EXPECT_TRUE(work.text.empty());
    EXPECT_EQ(reportsOf(store).size(), 1u);

    // Editing, saving or discarding that document moves the foreign draft aside, never over it.
    const std::string kept = DraftStore::fileNameOf(diaryPath).substr(0, 64) + ".kept-1.draft";
    ASSERT_TRUE(store.writeNow(sealKey, source("my diary"), error)) << error;
    store.remove(sealKey, diaryPath);
    ASSERT_TRUE(store.settle());
    EXPECT_EQ(readFile(folder() / kept), foreign);
    EXPECT_EQ(namesIn(folder()), (std::vector<std::string>{kept, DraftStore::fileNameOf(notesPath)}));
    const auto reports = reportsOf(store);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("moved to"), std::string::npos) << reports[0];

    // No key (a locked vault): nothing is written, and no draft is taken for a foreign one.
    writeFile(draftOf(diaryPath), foreign);
    EXPECT_FALSE(store.writeNow(SecretBytes(), source("while locked"), error));
    EXPECT_EQ(readFile(folder() / kept), foreign);
    EXPECT_EQ(readFile(draftOf(diaryPath)), foreign);
    EXPECT_EQ(reportsOf(store), std::vector<std::string>{"Draft not written: no key to seal it with"});
}

TEST_F(DraftStoreTest, HostileEntriesAreSkippedWithoutBlocking) {
    DraftStore store(system());
    std::string error;
    ASSERT_TRUE(store.writeNow(sealKey, source("the real draft"), error)) << error;
    fs::last_write_time(draftOf(diaryPath), fs::file_time_type::clock::now() - std::chrono::hours(1));

    const std::string fifo = DraftStore::fileNameOf("/fifo");
    ASSERT_EQ(::mkfifo((folder() / fifo).c_str(), 0600), 0);
    const std::string huge = DraftStore::fileNameOf("/huge");
    {
        const fs::path path = folder() / huge;
        writeFile(path, "");
        fs::resize_file(path, DraftStore::fileLimit + 1);
    }
    fs::create_directory(folder() / DraftStore::fileNameOf("/folder"));
    writeFile(folder() / "notes.txt", "LVS\x01 not a draft name");
    const auto before = namesIn(folder());

    auto restore = std::async(std::launch::async, [&store] {
        Seal::Work work;
        std::string whyNot;
        const DraftStore::Found found = store.mostRecent(sealKey, work, whyNot);
        return found == DraftStore::Found::draft ? std::string(work.text.view()) : "not found: " + whyNot;
    });
    auto fifoLoad = std::async(std::launch::async, [&store] {
        Seal::Work work;
        std::string whyNot;
        return store.load("/fifo", sealKey, work, whyNot);
    });
    ASSERT_EQ(restore.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the restore blocked";
    ASSERT_EQ(fifoLoad.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the load blocked";
    EXPECT_EQ(restore.get(), "the real draft");
    EXPECT_EQ(fifoLoad.get(), DraftStore::Found::unusable);
    // The huge one is reported (once), the FIFO when asked for by name; nothing is removed.
    const auto reports = reportsOf(store);
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(namesIn(folder()), before);
}

TEST_F(DraftStoreTest, WriteFailuresAreReportedOnceAndLeaveNothing) {
    using Step = FailingDurableIo::Step;
    beginRecord();
    for (const Step step : {Step::create, Step::write, Step::flush, Step::rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        FailingDurableIo io({step, 1, 10, ENOSPC});
        {
            DraftStore store(servicesWith(io));
            std::string error;
            EXPECT_FALSE(store.writeNow(sealKey, source("lost?"), error));
            EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
            const auto reports = reportsOf(store);
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0], "Draft not written: " + error);
            EXPECT_TRUE(namesIn(folder()).empty());
            // The next write goes through.
            ASSERT_TRUE(store.writeNow(sealKey, source("kept"), error)) << error;
        }
        fs::remove_all(folder());
    }

    // A failure that lasts is reported when it starts, not at every draft.
    writeFile(folder(), "a file where the folder should be");
    DraftStore store(system());
    for (int i = 0; i < 3; ++i) {
        store.writeLater(sealKey, source("text " + std::to_string(i)));
        ASSERT_TRUE(store.settle());
    }
    const auto reports = reportsOf(store);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("is not a folder"), std::string::npos) << reports[0];
}

TEST_F(DraftStoreTest, ADraftComesBackOnlyIntoTheFileItWasMadeFor) {
    enum class After { nothing, writtenInPlace, replaced, deleted, createdLater };
    enum class Sealed { withIdentity, beforeIdentities };
    const struct {
        const char* label;
        Sealed sealed;
        After after;
        bool fileOlderThanDraft;  // for a draft from before identities: the file's time against it
        bool comesBack;
    } cases[] = {
        {"untouched", Sealed::withIdentity, After::nothing, true, true},
        {"written in place", Sealed::withIdentity, After::writtenInPlace, true, true},
        {"another file moved over it", Sealed::withIdentity, After::replaced, true, false},
        {"deleted: the draft is all there is", Sealed::withIdentity, After::deleted, true, true},
        {"no file when drafted, one made later", Sealed::withIdentity, After::createdLater, true, false},
        {"old draft, file unchanged since", Sealed::beforeIdentities, After::nothing, true, true},
        {"old draft, file written since", Sealed::beforeIdentities, After::nothing, false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path drafts = sandbox.path() / ("drafts-" + std::to_string(++n));
        const fs::path document = sandbox.path() / ("doc-" + std::to_string(n) + ".txt");
        const std::string path = document.string();
        if (c.after != After::createdLater) writeFile(document, "saved text");
        DraftStore store(system(), drafts.string());
        if (c.sealed == Sealed::withIdentity) {
            std::string error;
            ASSERT_TRUE(store.writeNow(sealKey, source("unsaved edits", path), error)) << error;
        } else {
            // As an earlier build wrote it: a version 1 seal, which names no file.
            Seal::Work work;
            work.text.assign("unsaved edits");
            work.path.assign(path);
            work.title.assign(document.filename().string());
            std::string sealed, error;
            ASSERT_TRUE(Seal::close(sealKey, work, *random, sealed, error)) << error;
            ASSERT_EQ(static_cast<unsigned char>(sealed[3]), Seal::version);
            fs::create_directories(drafts);
            writeFile(drafts / DraftStore::fileNameOf(path), sealed);
            const auto drafted = fs::last_write_time(drafts / DraftStore::fileNameOf(path));
            fs::last_write_time(document, drafted + (c.fileOlderThanDraft ? -std::chrono::hours(1) : std::chrono::hours(1)));
        }
        switch (c.after) {
            case After::nothing: break;
            case After::writtenInPlace: {
                std::ofstream append(document, std::ios::app);
                append << " and more";
                break;
            }
            case After::replaced: {
                // Made beside it first, so it can't be given the old file's number.
                writeFile(sandbox.path() / "other", "another text");
                fs::rename(sandbox.path() / "other", document);
                break;
            }
            case After::deleted: fs::remove(document); break;
            case After::createdLater: writeFile(document, "a new document"); break;
        }

        Seal::Work work;
        std::string whyNot;
        const DraftStore::Found expected = c.comesBack ? DraftStore::Found::draft : DraftStore::Found::unusable;
        EXPECT_EQ(store.load(path, sealKey, work, whyNot), expected) << whyNot;
        EXPECT_EQ(work.text.view(), c.comesBack ? "unsaved edits" : "");
        EXPECT_EQ(store.mostRecent(sealKey, work, whyNot), expected) << whyNot;
        EXPECT_EQ(work.text.view(), c.comesBack ? "unsaved edits" : "");
        if (!c.comesBack) {
            EXPECT_NE(whyNot.find("made for another file"), std::string::npos) << whyNot;
            // Kept, and said once.
            EXPECT_EQ(namesIn(drafts), std::vector<std::string>{DraftStore::fileNameOf(path)});
            EXPECT_EQ(reportsOf(store).size(), 1u);
        }
    }
}

TEST_F(DraftStoreTest, AnOlderDraftOfItsOwnFileComesBackPastANewerOneThatIsNot) {
    const fs::path first = sandbox.path() / "first.txt";
    const fs::path second = sandbox.path() / "second.txt";
    writeFile(first, "one");
    writeFile(second, "two");
    DraftStore store(system());
    std::string error;
    ASSERT_TRUE(store.writeNow(sealKey, source("first's edits", first.string()), error)) << error;
    ASSERT_TRUE(store.writeNow(sealKey, source("second's edits", second.string()), error)) << error;
    fs::last_write_time(draftOf(first.string()), fs::last_write_time(draftOf(second.string())) - std::chrono::hours(1));
    writeFile(sandbox.path() / "other", "replacement");
    fs::rename(sandbox.path() / "other", second);

    Seal::Work work;
    std::string whyNot;
    ASSERT_EQ(store.mostRecent(sealKey, work, whyNot), DraftStore::Found::draft) << whyNot;
    EXPECT_EQ(work.text.view(), "first's edits");
    EXPECT_EQ(work.path.view(), first.string());
    const auto reports = reportsOf(store);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("made for another file"), std::string::npos) << reports[0];
}

// A save removes the document's draft. A copy of that draft put back afterwards (a backup
// restored, a sync client, another program) is older than the save: it never comes back, not
// even into the very file it was made for, and goes, said once. A draft made after the save does.
TEST_F(DraftStoreTest, ADraftFromBeforeTheLastSaveNeverComesBack) {
    const fs::path document = sandbox.path() / "pay.txt";
    writeFile(document, "pay Bob 5");
    const std::string path = document.string();
    DraftStore store(system());
    std::string error;
    ASSERT_TRUE(store.writeNow(sealKey, source("pay Bob 100", path), error)) << error;
    const std::string older = readFile(draftOf(path));
    store.remove(sealKey, path);  // the save
    ASSERT_TRUE(store.settle());
    ASSERT_FALSE(fs::exists(draftOf(path)));
    writeFile(draftOf(path), older);

    Seal::Work work;
    std::string whyNot;
    EXPECT_EQ(store.mostRecent(sealKey, work, whyNot), DraftStore::Found::none) << whyNot;
    EXPECT_TRUE(work.text.empty());
    EXPECT_FALSE(fs::exists(draftOf(path))) << "the older copy goes";
    writeFile(draftOf(path), older);
    EXPECT_EQ(store.load(path, sealKey, work, whyNot), DraftStore::Found::none) << whyNot;
    EXPECT_FALSE(fs::exists(draftOf(path)));
    const std::string said = "An older copy of unsaved edits to " + path + ", from before its last save, was not restored and was removed";
    EXPECT_EQ(reportsOf(store), std::vector<std::string>{said}) << "said once";

    ASSERT_TRUE(store.writeNow(sealKey, source("pay Bob 6", path), error)) << error;
    ASSERT_EQ(store.mostRecent(sealKey, work, whyNot), DraftStore::Found::draft) << whyNot;
    EXPECT_EQ(work.text.view(), "pay Bob 6");
    EXPECT_TRUE(reportsOf(store).empty());
}

// A draft counted against a record that can't vouch for it any more is never restored blindly,
// and never deleted either: kept, said once.
TEST_F(DraftStoreTest, ADraftTheRecordCannotVouchForIsKeptAndNotRestored) {
    const struct {
        const char* label;
        // Done to the record after the diary's draft was written; store is the vault's.
        std::function<void(DraftStore& store, const std::string& before)> change;
        const char* said;
    } cases[] = {
        {"a byte of the record changed",
         [this](DraftStore&, const std::string&) {
             std::string bytes = readFile(record());
             bytes[bytes.size() / 2] ^= 0x01;
             writeFile(record(), bytes);
         },
         "Drafts kept, none restored: the draft record src/Saves/drafts.record does not open (it does not open "
         "under this password, or it was changed)"},
        {"the record made writable by others",
         [this](DraftStore&, const std::string&) {
             fs::permissions(record(), fs::perms::others_write, fs::perm_options::add);
         },
         "Drafts kept, none restored: the draft record src/Saves/drafts.record does not open"},
        {"the record removed",
         [this](DraftStore&, const std::string&) { fs::remove(record()); },
         "the draft record it was counted against is gone"},
        {"the record removed and begun anew",
         [this](DraftStore& store, const std::string&) {
             fs::remove(record());
             store.remove(sealKey, notesPath);
             ASSERT_TRUE(store.settle());
         },
         "the draft record it was counted against is gone"},
        {"an older copy of the record put back",
         [this](DraftStore&, const std::string& before) { writeFile(record(), before); },
         "it is newer than the draft record, which was put back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        DraftStore store(system());
        store.remove(sealKey, "/elsewhere.txt");
        ASSERT_TRUE(store.settle());
        const std::string before = readFile(record());
        store.remove(sealKey, "/elsewhere.txt");  // counted on: the diary's draft comes after
        std::string error;
        ASSERT_TRUE(store.writeNow(sealKey, source("pay Bob 100"), error)) << error;
        const std::string draft = readFile(draftOf(diaryPath));
        c.change(store, before);

        Seal::Work work;
        std::string whyNot;
        EXPECT_EQ(store.mostRecent(sealKey, work, whyNot), DraftStore::Found::unusable);
        EXPECT_NE(whyNot.find(c.said), std::string::npos) << whyNot;
        EXPECT_TRUE(work.text.empty());
        EXPECT_EQ(store.load(diaryPath, sealKey, work, whyNot), DraftStore::Found::unusable);
        EXPECT_TRUE(work.text.empty());
        EXPECT_EQ(readFile(draftOf(diaryPath)), draft) << "kept as it was";
        const auto reports = reportsOf(store);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], whyNot);
        fs::remove_all(folder());
        fs::remove(record());
    }
}

// A record that does not open is moved aside at the next change and a new one begun; the drafts
// counted against the old one stay kept, and drafts from now on come back.
TEST_F(DraftStoreTest, ADamagedRecordIsKeptAsideAndANewOneBegun) {
    DraftStore store(system());
    std::string error;
    ASSERT_TRUE(store.writeNow(sealKey, source("pay Bob 100"), error)) << error;
    writeFile(record(), "LVR\x01 garbage");
    ASSERT_TRUE(store.writeNow(sealKey, source("my notes", notesPath), error)) << error;
    const auto reports = reportsOf(store);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("moved to src/Saves/drafts.record.kept-1"), std::string::npos) << reports[0];
    EXPECT_EQ(readFile(record().string() + ".kept-1"), "LVR\x01 garbage");

    Seal::Work work;
    std::string whyNot;
    EXPECT_EQ(store.load(notesPath, sealKey, work, whyNot), DraftStore::Found::draft) << whyNot;
    EXPECT_EQ(work.text.view(), "my notes");
    EXPECT_EQ(store.load(diaryPath, sealKey, work, whyNot), DraftStore::Found::unusable);
    EXPECT_NE(whyNot.find("the draft record it was counted against is gone"), std::string::npos) << whyNot;
    EXPECT_TRUE(fs::exists(draftOf(diaryPath)));
    EXPECT_EQ(reportsOf(store).size(), 1u);
}

// Drafts from an earlier build hold no count: the record's entries alone decide. One put back
// after its document was saved goes; one of a document not saved since comes back.
TEST_F(DraftStoreTest, ADraftFromAnEarlierBuildIsJudgedByTheRecordsEntries) {
    DraftStore store(system());
    fs::create_directories(folder());
    const std::string diary = sealedDraft(sealKey, "pay Bob 100", diaryPath);
    const std::string notes = sealedDraft(sealKey, "my notes", notesPath);
    store.remove(sealKey, diaryPath);  // the diary saved with this build
    ASSERT_TRUE(store.settle());
    writeFile(draftOf(diaryPath), diary);
    writeFile(draftOf(notesPath), notes);

    Seal::Work work;
    std::string whyNot;
    EXPECT_EQ(store.load(diaryPath, sealKey, work, whyNot), DraftStore::Found::none) << whyNot;
    EXPECT_FALSE(fs::exists(draftOf(diaryPath)));
    EXPECT_EQ(reportsOf(store), std::vector<std::string>{"An older copy of unsaved edits to " + diaryPath +
                                                         ", from before its last save, was not restored and was "
                                                         "removed"});
    ASSERT_EQ(store.load(notesPath, sealKey, work, whyNot), DraftStore::Found::draft) << whyNot;
    EXPECT_EQ(work.text.view(), "my notes");
}

// Without a record on disk a draft is still written, sealed as one from before the record, and
// the failure is said when it starts, not at every draft.
TEST_F(DraftStoreTest, ARecordThatCannotBeWrittenLosesNoDraft) {
    // The system's calls, but the record's temporary file is never made: a full disk for it alone.
    class NoRoomForTheRecord final : public ForwardingDurableIo {
    public:
        int createTemporary(std::string& pathTemplate) override {
            if (pathTemplate.find(DraftStore::recordSuffix) == std::string::npos) return real.createTemporary(pathTemplate);
            errno = ENOSPC;
            return -1;
        }
    } io;
    DraftStore store(servicesWith(io));
    std::string error;
    for (const char* text : {"one", "two"}) ASSERT_TRUE(store.writeNow(sealKey, source(text), error)) << error;
    const auto reports = reportsOf(store);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("Draft record not written: ", 0), 0u) << reports[0];
    EXPECT_NE(reports[0].find(std::strerror(ENOSPC)), std::string::npos) << reports[0];
    EXPECT_FALSE(fs::exists(record()));
    Seal::Work work;
    std::string whyNot;
    ASSERT_EQ(store.load(diaryPath, sealKey, work, whyNot), DraftStore::Found::draft) << whyNot;
    EXPECT_EQ(work.text.view(), "two");
    EXPECT_TRUE(work.countRecorded);
    EXPECT_TRUE(work.recordId.empty());
}

TEST(FileIdentityTest, AFileKeepsItsIdentityUntilAnotherTakesItsName) {
    SandboxDirectory sandbox;
    const std::string path = (sandbox.path() / "a.txt").string();
    FileIdentity before, after;
    std::string error;
    EXPECT_EQ(identifyFile(path, before, error), IdentityResult::missing);
    writeFile(path, "one");
    ASSERT_EQ(identifyFile(path, before, error), IdentityResult::found) << error;
    fs::rename(path, path + ".moved");
    ASSERT_EQ(identifyFile(path + ".moved", after, error), IdentityResult::found) << error;
    EXPECT_EQ(after, before) << "a renamed file is the same file";
    writeFile(path, "two");
    ASSERT_EQ(identifyFile(path, after, error), IdentityResult::found) << error;
    EXPECT_NE(after, before) << "a new file under the old name is another";
    EXPECT_EQ(identifyFile((sandbox.path() / "a.txt" / "x").string(), after, error), IdentityResult::missing);
}

TEST_F(DraftStoreTest, WithoutAHelperThreadNothingIsKeptAndThatIsReportedOnce) {
    RefusingThreads refusing;
    FailingDurableIo io;
    io.threads = &refusing;
    DraftStore store(servicesWith(io));
    EXPECT_EQ(refusing.refused, 1);
    std::string error;
    EXPECT_FALSE(store.writeNow(sealKey, source("nowhere to go"), error));
    store.writeLater(sealKey, source("nor here"));
    Seal::Work work;
    std::string whyNot;
    // Drafts an earlier run left can't be looked at: unusable, not none, so none is taken for gone.
    EXPECT_EQ(store.mostRecent(sealKey, work, whyNot), DraftStore::Found::unusable);
    EXPECT_FALSE(whyNot.empty());
    const auto reports = reportsOf(store);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0], "Drafts are not kept: no thread could be started");
    EXPECT_FALSE(fs::exists(folder()) && !namesIn(folder()).empty());
}

TEST(DraftScheduleTest, ADraftIsDueAtMostDelayAfterTheFirstEditNoDraftHolds) {
    DraftSchedule schedule;
    // Starts away from zero, so a deadline counted from time zero instead of from the first edit
    // would show up.
    const sf::Time t0 = sf::seconds(100.f);
    EXPECT_FALSE(schedule.due(t0));
    schedule.edited(t0);
    // Steady typing does not push the draft back.
    schedule.edited(t0 + sf::milliseconds(1000));
    // The second edit came one second after the first, but the deadline is still the first edit
    // plus the delay. One millisecond earlier is not due; the exact moment is.
    EXPECT_FALSE(schedule.due(t0 + DraftSchedule::delay - sf::milliseconds(1)));
    EXPECT_TRUE(schedule.due(t0 + DraftSchedule::delay));
    EXPECT_EQ(schedule.deadline(), t0 + DraftSchedule::delay);
    EXPECT_LT(DraftSchedule::delay, sf::seconds(2.f));
    schedule.drafted();
    // Once a draft holds the edits, time alone makes nothing due; it takes a new edit to start
    // another delay.
    EXPECT_FALSE(schedule.due(t0 + sf::seconds(10.f)));
    schedule.edited(t0 + sf::seconds(10.f));
    EXPECT_TRUE(schedule.pending());
    // Drops an edit that was still pending, so it does not become due even ten seconds later.
    schedule.clear();
    EXPECT_FALSE(schedule.due(t0 + sf::seconds(20.f)));
}

}  // namespace
