#include "documents/DraftStore.h"

#include <cryptopp/sha.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "documents/DraftRecord.h"
#include "platform/Background.h"
#include "platform/DirectoryLister.h"
#include "platform/DurableFile.h"
#include "platform/FileIdentity.h"
#include "platform/ThreadName.h"
#include "platform/Paths.h"
#include "platform/PrivateFolder.h"
#include "platform/SecureRandom.h"
#include "platform/Services.h"
#include "platform/DiagnosticText.h"

namespace {

constexpr std::size_t hashDigits = 64;
constexpr const char* keptInfix = ".kept-";
// Names tried when a draft that does not open is moved aside.
constexpr int keptNamesTried = 1000;

bool isLowerHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool hasSuffix(std::string_view name, std::string_view ending) {
    return name.size() >= ending.size() && name.substr(name.size() - ending.size()) == ending;
}

// A draft's own name, or one a draft that does not open was moved aside to; nothing else in the
// folder is ever read.
bool isDraftName(std::string_view name) {
    const std::string_view ending = DraftStore::suffix;
    if (name.size() < hashDigits + ending.size() || !hasSuffix(name, ending)) return false;
    if (!isLowerHex(name.substr(0, hashDigits))) return false;
    const std::string_view middle = name.substr(hashDigits, name.size() - hashDigits - ending.size());
    if (middle.empty()) return true;
    const std::string_view infix = keptInfix;
    if (middle.size() <= infix.size() || middle.substr(0, infix.size()) != infix) return false;
    const std::string_view number = middle.substr(infix.size());
    return number.size() <= 4 && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The identity as a draft records it: volume, then file, each 8 bytes little-endian.
std::string originOf(const FileIdentity& identity) {
    std::string origin;
    for (const std::uint64_t value : {identity.volume, identity.file}) {
        for (int i = 0; i < 8; ++i) origin.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    }
    return origin;
}

}  // namespace

// What the helper thread and the callers share; the helper holds a share of its own, so it can
// outlive a store that stopped waiting for it.
struct DraftStore::Shared {
    // One pending operation on one draft file; a newer one for the same file replaces it.
    struct Operation {
        bool write = true;  // else: remove
        SecretBytes key;
        Seal::Work work;  // to write; for a removal only its path
        // Set for a lock's write, which waits for it.
        struct Result {
            bool done = false;
            bool ok = false;
            std::string error;
        };
        std::shared_ptr<Result> result;
    };
    // A read, answered on the helper after everything queued before it.
    struct Read {
        std::string name;  // one draft; empty: the most recent of all
        SecretBytes key;
        SecretBytes expectedPath;
        // The draft record as the read found it, for each draft it opens.
        DraftRecord::State recordState = DraftRecord::State::missing;
        DraftRecord record;
        std::string recordWhy;
        Seal::Work work;
        Found found = Found::none;
        std::string whyNot;
        bool done = false;
    };

    Shared(std::string folder, DurableIo& io, std::shared_ptr<DirectoryLister> lister, SecureRandom* random)
        : folder(folder), recordPath(folder + recordSuffix), io(io), lister(std::move(lister)), random(random) {}

    void run();
    void perform(const std::string& name, Operation& operation);
    bool writeDraft(const std::string& name, Operation& operation, std::string& error);
    bool removeDraft(const std::string& name, Operation& operation, std::string& error);
    bool clearWay(const std::string& name, const SecretBytes& key, bool& moved, std::string& error);
    void answer(Read& read);
    Found openDraft(const std::string& name, Read& read, const SecretBytes* expectedPath, Seal::Work& work,
                    std::string& whyNot);
    bool madeForFileThere(const std::string& name, const Seal::Work& work, std::string& whyNot);
    // The draft record as it is on disk; why says what is wrong with one that does not open.
    DraftRecord::State readRecord(const SecretBytes& recordKey, DraftRecord& record, std::string& why);
    // For a write or a removal: the record on disk, or a new one begun where there is none or it
    // does not open (that one is moved aside and kept). False, saying why, when none is on disk.
    bool recordForChange(const SecretBytes& recordKey, DraftRecord& record, std::string& error);
    // Reports a failure to keep the record when it starts or changes; nothing when ok.
    void recordKept(bool ok, const std::string& error);
    // A draft older than its document's last save: never restored, removed, said once.
    void dropStale(const std::string& name, const Seal::Work& work);
    // Queues a report unless the same problem is the last one reported (under the lock).
    void reportLocked(const std::string& message, bool once);
    // Writes message on standard error and queues it for the App (under the lock).
    void emitLocked(const std::string& message);
    void report(const std::string& message, bool once) {
        const std::lock_guard<std::mutex> lock(mutex);
        reportLocked(message, once);
    }
    std::string pathOf(const std::string& name) const { return Paths::join(folder, name); }

    const std::string folder;
    const std::string recordPath;
    DurableIo& io;
    const std::shared_ptr<DirectoryLister> lister;
    // The services' generator; only drawn from under the lock (LockedRandom), and never once the
    // store stopped waiting for a helper stuck on the disk: the generator may be gone by then.
    SecureRandom* const random;
    bool abandoned = false;

    std::mutex mutex;
    std::condition_variable wake;  // the helper waits for work
    std::condition_variable done;  // callers wait for the helper
    std::deque<std::string> order;  // draft names with a pending operation, oldest first
    std::map<std::string, Operation> pending;
    std::deque<std::shared_ptr<Read>> reads;
    bool busy = false;
    bool stopping = false;
    bool running = false;
    // Text pages a finished write left, wiped, for the next request to fill without a new allocation.
    SecretBytes spareText;
    std::deque<std::string> reports;
    std::string lastProblem;  // the write or removal failure reported last; a success clears it
    std::set<std::string> reportedOnce;  // drafts that do not open, each reported once
    std::string lastRecordProblem;  // the draft record's failure reported last; a success clears it

    // The helper's own; it alone touches them.
    std::string sealed;
    std::string fileText;
};

namespace {

// The store's random source as the seal draws from it: one draw at a time under the store's lock.
class LockedRandom final : public SecureRandom {
public:
    explicit LockedRandom(DraftStore::Shared& shared) : shared(shared) {}
    std::uint32_t below(std::uint32_t bound) override {
        const std::lock_guard<std::mutex> lock(shared.mutex);
        if (shared.abandoned || shared.random == nullptr) {
            throw std::system_error(ECANCELED, std::generic_category(), "the vault has closed");
        }
        return shared.random->below(bound);
    }

private:
    DraftStore::Shared& shared;
};

}  // namespace

void DraftStore::Shared::reportLocked(const std::string& message, bool once) {
    if (once) {
        if (!reportedOnce.insert(message).second) return;
    } else {
        if (message == lastProblem) return;
        lastProblem = message;
    }
    emitLocked(message);
}

void DraftStore::Shared::emitLocked(const std::string& message) {
    // One call on the C stream, which locks itself: the helper's thread never touches the C++
    // stream, whose buffer the frame's thread may be using or have swapped.
    const std::string line = DiagnosticText::escaped(message) + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    reports.push_back(message);
}

void DraftStore::Shared::run() {
    ThreadName::nameThisThread("lv-drafts");
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !order.empty() || !reads.empty(); });
        if (!order.empty()) {
            const std::string name = order.front();
            order.pop_front();
            Operation operation = std::move(pending.at(name));
            pending.erase(name);
            busy = true;
            lock.unlock();
            perform(name, operation);
            operation.work.text.clear();
            SecretBytes dropped;
            lock.lock();
            busy = false;
            if (spareText.capacity() < operation.work.text.capacity()) {
                dropped = std::move(spareText);
                spareText = std::move(operation.work.text);
            }
            done.notify_all();
            // Pages are wiped and given back unlocked: the frame's thread may be waiting to copy.
            lock.unlock();
            dropped.wipe();
            operation = Operation{};
            lock.lock();
            continue;
        }
        // Reads come after every write and removal asked for before them.
        if (!reads.empty()) {
            const std::shared_ptr<Read> read = reads.front();
            reads.pop_front();
            busy = true;
            lock.unlock();
            answer(*read);
            lock.lock();
            busy = false;
            read->done = true;
            done.notify_all();
            continue;
        }
        if (stopping) break;
    }
    running = false;
    done.notify_all();
}

void DraftStore::Shared::perform(const std::string& name, Operation& operation) {
    std::string error;
    const bool ok = operation.write ? writeDraft(name, operation, error) : removeDraft(name, operation, error);
    operation.key.wipe();
    operation.work.path.wipe();
    operation.work.title.wipe();
    const std::lock_guard<std::mutex> lock(mutex);
    if (ok) {
        lastProblem.clear();
    } else {
        reportLocked((operation.write ? "Draft not written: " : "Draft not removed: ") + error, false);
    }
    if (operation.result) {
        operation.result->done = true;
        operation.result->ok = ok;
        operation.result->error = error;
    }
}

// Whatever holds the draft's name and does not open under key (another password's draft, a
// damaged file, something that is no file) is moved aside, never replaced or deleted. moved says
// whether it was.
bool DraftStore::Shared::clearWay(const std::string& name, const SecretBytes& key, bool& moved, std::string& error) {
    moved = false;
    const std::string target = pathOf(name);
    std::string whyNot;
    Seal::Work existing;
    switch (DurableFile::readRegular(target, fileLimit, fileText, whyNot)) {
        case DurableFile::ReadResult::missing: return true;
        case DurableFile::ReadResult::read:
            if (Seal::open(key, fileText, existing, whyNot)) return true;
            break;
        case DurableFile::ReadResult::failed:
            // Unread is not proven foreign; the write itself will say what is wrong.
            return true;
        case DurableFile::ReadResult::notRegular:
        case DurableFile::ReadResult::tooLarge: break;
    }
    const std::string stem = name.substr(0, name.size() - std::strlen(suffix));
    for (int n = 1; n <= keptNamesTried; ++n) {
        const std::string aside = pathOf(stem + keptInfix + std::to_string(n) + suffix);
        if (io.renameNoReplace(target, aside) == 0) {
            moved = true;
            report("Draft kept, it does not open: " + target + " (" + whyNot + "), moved to " + aside, true);
            return true;
        }
        if (errno != EEXIST) {
            error = DurableFile::reason("cannot move aside", target, errno);
            return false;
        }
    }
    error = "cannot move aside " + target + ": every kept name is taken";
    return false;
}

bool DraftStore::Shared::writeDraft(const std::string& name, Operation& operation, std::string& error) {
    // Without the key every draft would look foreign and be moved aside.
    if (operation.key.size() != Seal::keyBytes) {
        error = "no key to seal it with";
        return false;
    }
    if (!PrivateFolder::ensure(folder, error)) return false;
    // The file the text is a draft of, as it is now: the one it may come back into.
    FileIdentity identity;
    switch (identifyFile(std::string(operation.work.path.view()), identity, error)) {
        case IdentityResult::found: operation.work.origin = originOf(identity); break;
        case IdentityResult::missing: operation.work.origin.clear(); break;
        case IdentityResult::failed: return false;
    }
    operation.work.originRecorded = true;
    // Where the draft stands among its document's saves. Without a record on disk it is sealed
    // with no id, as a draft from before the record.
    DraftRecord record;
    std::string recordError;
    const bool counted = recordForChange(DraftRecord::keyFrom(operation.key), record, recordError);
    recordKept(counted, recordError);
    operation.work.countRecorded = true;
    operation.work.recordId = counted ? record.id : std::string();
    operation.work.count = counted ? record.latest : 0;
    sealed.clear();
    LockedRandom nonces(*this);
    if (!Seal::close(operation.key, operation.work, nonces, sealed, error)) return false;
    const std::string target = pathOf(name);
    if (sealed.size() > fileLimit) {
        error = target + ": the document is too long for a draft";
        return false;
    }
    bool moved = false;
    if (!clearWay(name, operation.key, moved, error)) return false;
    return DurableFile::write(target, sealed, error, io);
}

bool DraftStore::Shared::removeDraft(const std::string& name, Operation& operation, std::string& error) {
    if (operation.key.size() != Seal::keyBytes) {
        error = "no key to tell it from another password's draft";
        return false;
    }
    // First the document's number goes up, so a copy of any draft before now never comes back;
    // then the draft goes.
    const SecretBytes recordKey = DraftRecord::keyFrom(operation.key);
    DraftRecord record;
    std::string recordError;
    bool counted = recordForChange(recordKey, record, recordError);
    if (counted) {
        record.settle(operation.work.path.view());
        sealed.clear();
        LockedRandom nonces(*this);
        counted = record.seal(recordKey, nonces, sealed, recordError) &&
                  DurableFile::write(recordPath, sealed, recordError, io);
    }
    recordKept(counted, recordError);
    bool moved = false;
    if (!clearWay(name, operation.key, moved, error)) return false;
    if (moved) return true;
    const std::string target = pathOf(name);
    if (io.remove(target) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return true;
        error = DurableFile::reason("cannot remove", target, errno);
        return false;
    }
    // So a power cut does not bring the draft back after a save.
    static_cast<void>(io.flushFolder(folder));
    return true;
}

DraftRecord::State DraftStore::Shared::readRecord(const SecretBytes& recordKey, DraftRecord& record,
                                                 std::string& why) {
    std::string text;
    std::string error;
    // As the login record is read: one another user owns or others may change is not taken.
    switch (PrivateFolder::readOwn(recordPath, DraftRecord::fileLimit, text, error)) {
        case DurableFile::ReadResult::missing: return DraftRecord::State::missing;
        case DurableFile::ReadResult::read:
            if (DraftRecord::open(recordKey, text, record, error)) return DraftRecord::State::present;
            break;
        default: break;
    }
    // Unread counts as damaged: nothing is restored on a record no one has seen.
    why = error;
    return DraftRecord::State::damaged;
}

bool DraftStore::Shared::recordForChange(const SecretBytes& recordKey, DraftRecord& record, std::string& error) {
    std::string why;
    switch (readRecord(recordKey, record, why)) {
        case DraftRecord::State::present: return true;
        case DraftRecord::State::missing: break;
        case DraftRecord::State::damaged: {
            bool moved = false;
            for (int n = 1; n <= keptNamesTried && !moved; ++n) {
                const std::string aside = recordPath + keptInfix + std::to_string(n);
                if (io.renameNoReplace(recordPath, aside) == 0) {
                    moved = true;
                    report("Draft record kept, it does not open: " + recordPath + " (" + why + "), moved to " + aside +
                               "; drafts counted against it are kept and not restored",
                           true);
                } else if (errno != EEXIST) {
                    error = DurableFile::reason("cannot move aside", recordPath, errno);
                    return false;
                }
            }
            if (!moved) {
                error = "cannot move aside " + recordPath + ": every kept name is taken";
                return false;
            }
            break;
        }
    }
    LockedRandom random(*this);
    if (!DraftRecord::begin(random, record, error)) return false;
    std::string sealedRecord;
    if (!record.seal(recordKey, random, sealedRecord, error)) return false;
    // Only where no record is: one that appeared meanwhile is never replaced.
    std::string tempPath;
    if (!DurableFile::stage(recordPath, sealedRecord, tempPath, error, io)) return false;
    switch (DurableFile::placeNew(tempPath, recordPath, error, io)) {
        case DurableFile::Placement::placed: return true;
        case DurableFile::Placement::targetExists:
            DurableFile::discard(tempPath, io);
            error = recordPath + " appeared while a new one was begun";
            return false;
        default: return false;
    }
}

void DraftStore::Shared::recordKept(bool ok, const std::string& error) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (ok) {
        lastRecordProblem.clear();
        return;
    }
    const std::string message = "Draft record not written: " + error;
    if (message == lastRecordProblem) return;
    lastRecordProblem = message;
    emitLocked(message);
}

void DraftStore::Shared::dropStale(const std::string& name, const Seal::Work& work) {
    const std::string path = pathOf(name);
    std::string message = "An older copy of unsaved edits to " + std::string(work.path.view()) +
                          ", from before its last save, was not restored";
    if (io.remove(path) == 0 || errno == ENOENT) {
        static_cast<void>(io.flushFolder(folder));
        message += " and was removed";
    } else {
        message += "; " + DurableFile::reason("cannot remove", path, errno);
    }
    report(message, true);
}

DraftStore::Found DraftStore::Shared::openDraft(const std::string& name, Read& read, const SecretBytes* expectedPath,
                                                Seal::Work& work, std::string& whyNot) {
    const SecretBytes& key = read.key;
    const std::string path = pathOf(name);
    std::string error;
    switch (DurableFile::readRegular(path, fileLimit, fileText, error)) {
        case DurableFile::ReadResult::missing: return Found::none;
        case DurableFile::ReadResult::read: break;
        default:
            whyNot = "Draft kept, it is not read: " + error;
            report(whyNot, true);
            return Found::unusable;
    }
    if (!Seal::open(key, fileText, work, error)) {
        whyNot = "Draft kept, it does not open: " + path + " (" + error + ")";
        report(whyNot, true);
        return Found::unusable;
    }
    // A draft renamed to another document's name would put its text in the wrong file.
    if ((expectedPath != nullptr && !work.path.equals(*expectedPath)) ||
        DraftStore::fileNameOf(work.path.view()) != name.substr(0, hashDigits) + suffix) {
        work = Seal::Work{};
        whyNot = "Draft kept, it belongs to another document: " + path;
        report(whyNot, true);
        return Found::unusable;
    }
    std::string refusal;
    switch (read.record.standingOf(read.recordState, work)) {
        case DraftRecord::Standing::current: break;
        case DraftRecord::Standing::stale:
            dropStale(name, work);
            work = Seal::Work{};
            return Found::none;
        case DraftRecord::Standing::recordDamaged:
            // One line for all of them: it is the record that is wrong.
            refusal = "Drafts kept, none restored: the draft record " + recordPath + " does not open (" +
                     read.recordWhy + ")";
            break;
        case DraftRecord::Standing::recordGone:
            refusal = "Draft kept, not restored: the draft record it was counted against is gone: " + path;
            break;
        case DraftRecord::Standing::recordOlder:
            refusal = "Draft kept, not restored: it is newer than the draft record, which was put back: " + path;
            break;
        case DraftRecord::Standing::forgotten:
            refusal = "Draft kept, not restored: it is older than what the draft record still counts: " + path;
            break;
    }
    if (refusal.empty() && madeForFileThere(name, work, refusal)) return Found::draft;
    work = Seal::Work{};
    whyNot = refusal;
    report(whyNot, true);
    return Found::unusable;
}

// The draft's text goes back only into the file it was made for, or where no file is left (the
// draft is all there is). Unsure is no.
bool DraftStore::Shared::madeForFileThere(const std::string& name, const Seal::Work& work, std::string& whyNot) {
    const std::string documentPath(work.path.view());
    FileIdentity identity;
    std::string error;
    const IdentityResult there = identifyFile(documentPath, identity, error);
    if (there == IdentityResult::missing) return true;
    if (there == IdentityResult::failed) {
        whyNot = "Draft kept, " + error;
        return false;
    }
    bool same = false;
    if (work.originRecorded) {
        // An empty origin: there was no file when it was drafted, so this one came later.
        same = !work.origin.empty() && work.origin == originOf(identity);
    } else {
        // Drafted before identities were recorded: only a file unchanged since then is its own.
        std::error_code failed;
        const auto drafted = std::filesystem::last_write_time(std::filesystem::u8path(pathOf(name)), failed);
        std::error_code failedToo;
        const auto written = std::filesystem::last_write_time(std::filesystem::u8path(documentPath), failedToo);
        same = !failed && !failedToo && written <= drafted;
    }
    if (!same) whyNot = "Draft kept, it was made for another file at " + documentPath + ": " + pathOf(name);
    return same;
}

void DraftStore::Shared::answer(Read& read) {
    read.recordState = readRecord(DraftRecord::keyFrom(read.key), read.record, read.recordWhy);
    if (!read.name.empty()) {
        read.found = openDraft(read.name, read, &read.expectedPath, read.work, read.whyNot);
        read.key.wipe();
        return;
    }
    std::vector<DirectoryItem> items;
    if (!lister || !lister->list(folder, items)) {
        read.found = Found::none;  // no folder: no drafts
        read.key.wipe();
        return;
    }
    // Newest first. Only regular files (links followed) under a draft's name: a FIFO or a device
    // is never opened.
    std::vector<std::pair<std::filesystem::file_time_type, std::string>> drafts;
    for (const DirectoryItem& item : items) {
        if (item.kind != ItemKind::File || !isDraftName(item.name)) continue;
        std::error_code failed;
        const auto written = std::filesystem::last_write_time(std::filesystem::u8path(pathOf(item.name)), failed);
        if (!failed) drafts.emplace_back(written, item.name);
    }
    std::sort(drafts.begin(), drafts.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    read.found = Found::none;
    for (const auto& draft : drafts) {
        std::string whyNot;
        const Found found = openDraft(draft.second, read, nullptr, read.work, whyNot);
        if (found == Found::draft) {
            read.found = Found::draft;
            read.whyNot.clear();
            break;
        }
        if (found == Found::unusable && read.found == Found::none) {
            read.found = Found::unusable;
            read.whyNot = whyNot;
        }
    }
    read.key.wipe();
}

DraftStore::DraftStore(const Services& services, std::string folder)
    : folderPath(folder),
      shared(std::make_shared<Shared>(std::move(folder), *services.durableIo, services.directories, services.random)) {
    shared->running = true;
    // The thread shares the store's state, so a disk that never answers holds only the thread.
    if (!Background::run(*services.durableIo->threads, [share = shared] { share->run(); }).valid()) {
        shared->running = false;
        shared->report("Drafts are not kept: no thread could be started", false);
    }
}

DraftStore::~DraftStore() {
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->stopping = true;
    shared->wake.notify_all();
    if (!shared->done.wait_for(lock, waitLimit, [this] { return !shared->running; })) {
        shared->abandoned = true;
        shared->reportLocked("Draft not written: the disk did not answer within " +
                                 std::to_string(waitLimit.count() / 1000) + " s as the vault closed", false);
    }
}

namespace {

// Puts a write of work in the helper's queue, replacing a pending one of the same document; the
// caller holds the lock. False when there is no helper to do it.
bool queueWrite(DraftStore::Shared& shared, const SecretBytes& key, const DraftSource& work,
                std::shared_ptr<DraftStore::Shared::Operation::Result> result) {
    if (!shared.running) return false;
    const std::string name = DraftStore::fileNameOf(work.path);
    auto found = shared.pending.find(name);
    if (found == shared.pending.end()) {
        found = shared.pending.emplace(name, DraftStore::Shared::Operation{}).first;
        shared.order.push_back(name);
        found->second.work.text = std::move(shared.spareText);
    }
    DraftStore::Shared::Operation& operation = found->second;
    operation.write = true;
    operation.key.assign(key);
    // The one copy the frame pays for; the pages are reused from the last request when they fit.
    operation.work.text.assign(work.text);
    operation.work.path.assign(work.path);
    operation.work.title.assign(work.title);
    operation.work.editorOpen = work.editorOpen;
    operation.work.stateRecorded = true;
    operation.work.readOnly = work.readOnly;
    operation.work.kind = work.kind;
    operation.work.place = sealablePlace(work.view);
    operation.result = std::move(result);
    shared.wake.notify_one();
    return true;
}

}  // namespace

void DraftStore::writeLater(const SecretBytes& key, const DraftSource& work) {
    const std::lock_guard<std::mutex> lock(shared->mutex);
    static_cast<void>(queueWrite(*shared, key, work, nullptr));
}

bool DraftStore::writeNow(const SecretBytes& key, const DraftSource& work, std::string& error) {
    const auto result = std::make_shared<Shared::Operation::Result>();
    std::unique_lock<std::mutex> lock(shared->mutex);
    if (!queueWrite(*shared, key, work, result)) {
        error = "no helper thread to write it";
        return false;
    }
    if (!shared->done.wait_for(lock, waitLimit, [&result] { return result->done; })) {
        error = "the disk did not answer within " + std::to_string(waitLimit.count() / 1000) + " s";
        shared->reportLocked("Draft not written: " + error, false);
        return false;
    }
    error = result->error;
    return result->ok;
}

void DraftStore::remove(const SecretBytes& key, std::string_view documentPath) {
    const std::string name = fileNameOf(documentPath);
    const std::lock_guard<std::mutex> lock(shared->mutex);
    if (!shared->running) return;
    auto found = shared->pending.find(name);
    if (found == shared->pending.end()) {
        found = shared->pending.emplace(name, Shared::Operation{}).first;
        shared->order.push_back(name);
    }
    Shared::Operation& operation = found->second;
    operation.write = false;
    operation.key.assign(key);
    operation.work = Seal::Work{};
    operation.work.path.assign(documentPath);
    operation.result.reset();
    shared->wake.notify_one();
}

namespace {

// Queues read on the helper and waits for its answer, at most DraftStore::waitLimit.
DraftStore::Found awaitRead(DraftStore::Shared& shared, const std::shared_ptr<DraftStore::Shared::Read>& read,
                            Seal::Work& work, std::string& whyNot) {
    std::unique_lock<std::mutex> lock(shared.mutex);
    if (!shared.running) {
        whyNot = "Drafts not read: no helper thread";
        return DraftStore::Found::unusable;
    }
    shared.reads.push_back(read);
    shared.wake.notify_one();
    if (!shared.done.wait_for(lock, DraftStore::waitLimit, [&read] { return read->done; })) {
        // Still queued: taken back. Under way: the helper finishes it and the answer is dropped.
        const auto queued = std::find(shared.reads.begin(), shared.reads.end(), read);
        if (queued != shared.reads.end()) shared.reads.erase(queued);
        whyNot = "Drafts not read: the disk did not answer within " +
                 std::to_string(DraftStore::waitLimit.count() / 1000) + " s";
        shared.reportLocked(whyNot, false);
        return DraftStore::Found::unusable;
    }
    whyNot = read->whyNot;
    if (read->found == DraftStore::Found::draft) work = std::move(read->work);
    return read->found;
}

}  // namespace

DraftStore::Found DraftStore::load(std::string_view documentPath, const SecretBytes& key, Seal::Work& work,
                                   std::string& whyNot) {
    work = Seal::Work{};
    const auto read = std::make_shared<Shared::Read>();
    read->name = fileNameOf(documentPath);
    read->key.assign(key);
    read->expectedPath.assign(documentPath);
    return awaitRead(*shared, read, work, whyNot);
}

DraftStore::Found DraftStore::mostRecent(const SecretBytes& key, Seal::Work& work, std::string& whyNot) {
    work = Seal::Work{};
    const auto read = std::make_shared<Shared::Read>();
    read->key.assign(key);
    return awaitRead(*shared, read, work, whyNot);
}

bool DraftStore::settle(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(shared->mutex);
    return shared->done.wait_for(lock, wait, [this] {
        return !shared->running || (shared->order.empty() && shared->reads.empty() && !shared->busy);
    });
}

bool DraftStore::takeReport(std::string& message) {
    const std::lock_guard<std::mutex> lock(shared->mutex);
    if (shared->reports.empty()) return false;
    message = std::move(shared->reports.front());
    shared->reports.pop_front();
    return true;
}

std::string DraftStore::fileNameOf(std::string_view documentPath) {
    CryptoPP::byte digest[CryptoPP::SHA256::DIGESTSIZE];
    CryptoPP::SHA256().CalculateDigest(digest, reinterpret_cast<const CryptoPP::byte*>(documentPath.data()),
                                       documentPath.size());
    static constexpr char digits[] = "0123456789abcdef";
    std::string name;
    name.reserve(hashDigits + std::strlen(suffix));
    for (const CryptoPP::byte b : digest) {
        name.push_back(digits[b >> 4]);
        name.push_back(digits[b & 0x0F]);
    }
    return name + suffix;
}

Seal::Work::Place sealablePlace(const EditorView& view) { return {view.anchor, view.caret, view.top}; }

EditorView placeOf(const Seal::Work& work) {
    const std::string_view text = work.text.view();
    const auto within = [text](std::uint64_t offset) {
        std::size_t at = static_cast<std::size_t>(std::min<std::uint64_t>(offset, text.size()));
        while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
        return at;
    };
    if (!work.stateRecorded) return EditorView{};
    return EditorView{within(work.place.anchor), within(work.place.caret), within(work.place.top)};
}

void DraftSchedule::edited(sf::Time at) {
    if (waiting) return;
    waiting = true;
    dueAt = at + delay;
}
