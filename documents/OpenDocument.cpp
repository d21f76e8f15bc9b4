#include "documents/OpenDocument.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <iostream>
#include <utility>

#include "crypto/DocumentCipher.h"
#include "documents/TextCheck.h"
#include "platform/Background.h"
#include "platform/DurableFile.h"
#include "platform/FileIdentity.h"
#include "platform/Paths.h"
#include "platform/SecureMemory.h"
#include "platform/Strings.h"
#include "platform/DiagnosticText.h"

namespace {

bool isBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

// The editor shows a text up to its first zero byte.
std::string_view shownPart(std::string_view text) { return text.substr(0, std::min(text.find('\0'), text.size())); }

void reportError(const std::string& line) { DiagnosticText::writeLine(std::cerr, line); }

bool fits(std::size_t length) { return length + 1 <= EditorBuffer::capacity; }

void refuseTooLarge(const std::string& path, std::size_t length, std::string& whyNot) {
    reportError("Error opening file: " + path + " holds " + std::to_string(length) +
                " characters, more than the editor can hold (" + std::to_string(EditorBuffer::capacity - 1) + ")");
    whyNot = Paths::fileName(path) + " is larger than the editor can hold";
}

// A document file as the vault may read it: regular, and no larger than limit. Says why not in
// words for the user.
bool readDocumentFile(const std::string& path, std::size_t limit, std::string& content, std::string& whyNot) {
    std::string error;
    switch (DurableFile::readRegular(path, limit, content, error)) {
        case DurableFile::ReadResult::read: return true;
        case DurableFile::ReadResult::missing: whyNot = Paths::fileName(path) + " no longer exists"; break;
        case DurableFile::ReadResult::notRegular:
            whyNot = Paths::fileName(path) + " is not a regular file (a pipe, device or socket)";
            break;
        case DurableFile::ReadResult::tooLarge:
            whyNot = Paths::fileName(path) + " is larger than the editor can hold";
            break;
        case DurableFile::ReadResult::failed: whyNot = error; break;
    }
    reportError("Error opening file: " + error);
    return false;
}

// Why a save refuses to replace what the held name holds now, or an empty string when it may.
std::string notTheOpenedFile(DurableFile::NameHolds holds, const DurableFile::HeldFile& file,
                             const std::string& error) {
    switch (holds) {
        case DurableFile::NameHolds::same:
        case DurableFile::NameHolds::missing: return {};
        case DurableFile::NameHolds::link: return file.name + " was replaced by a link since it was opened";
        case DurableFile::NameHolds::other: return file.name + " was replaced by another file since it was opened";
        case DurableFile::NameHolds::failed: break;
    }
    return "cannot tell what " + file.name + " holds now: " + error;
}

// Holds the file an open has just read, which must still be the one it found before reading.
bool holdOpened(const std::string& path, IdentityResult seen, const FileIdentity& before,
                DurableFile::HeldFile& held, std::string& whyNot) {
    std::string error;
    const DurableFile::Hold result = DurableFile::hold(path, held, error);
    if (result == DurableFile::Hold::held && seen == IdentityResult::found && held.identity == before) return true;
    held.release();
    if (result == DurableFile::Hold::failed) {
        reportError("Error opening file: " + error);
        whyNot = error;
    } else {
        reportError("Error opening file: " + path + " changed while it was being opened");
        whyNot = Paths::fileName(path) + " changed while it was being opened";
    }
    return false;
}

// A save must never destroy text it can't read back: an existing file with content that doesn't
// decrypt under key to text (a plain text file, a damaged document, one of another key) is kept.
// Padding alone proves little: about one in 250 files of another key has valid padding, so the
// text must be UTF-8 too. An empty file is a new document. First of all the name must still hold
// the file that was opened, or nothing.
bool mayOverwrite(const DurableFile::HeldFile& file, const SecretBytes& key, const unsigned char* iv,
                  SaveBuffers& work, std::string& error) {
    std::string holdError;
    const DurableFile::NameHolds holds = DurableFile::nameHolds(file, holdError);
    error = notTheOpenedFile(holds, file, holdError);
    if (!error.empty()) return false;
    if (holds == DurableFile::NameHolds::missing) return true;
    const std::string target = file.path();
    // Read through the platform layer, which takes any path the system can hold (non-ASCII,
    // long): a file it can't find is one the check can't skip by mistake.
    std::string readError;
    switch (DurableFile::readRegular(target, documentFileLimit, work.replacedText, readError)) {
        case DurableFile::ReadResult::read: break;
        case DurableFile::ReadResult::missing:
        case DurableFile::ReadResult::notRegular: return true;
        case DurableFile::ReadResult::tooLarge:
        case DurableFile::ReadResult::failed:
            error = "cannot check " + target + " before replacing it: " + readError;
            return false;
    }
    if (isBlank(work.replacedText)) return true;
    const bool text = DocumentCipher::decryptReusing(iv, work.replacedText, work.replacedPlain, work.replacedCipher,
                                                     key) &&
                      isEditableText(work.replacedPlain.view());
    work.replacedPlain.clear();
    if (!text) {
        error = Paths::fileName(target) + " does not decrypt under the master password; the file was left unchanged";
        return false;
    }
    return true;
}

// The save's disk work that needs no cipher text runs on a helper thread beside the
// encryption: first what an interrupted replacement left aside is restored, then the staged file
// is created and handed over, and while it is written and flushed the file it will replace is
// checked (mayOverwrite). It works in the save's own buffers and is joined before the save goes
// on, so it never outlives the save. Without a thread it all runs where the staged file is asked for.
class SaveSideWork {
public:
    SaveSideWork(const std::string& target, DurableFile::HeldFile& file, bool replaces, const SecretBytes& key,
                 const unsigned char* iv, SaveBuffers& work, DurableIo& io)
        : target(target), file(file), replaces(replaces), key(key), iv(iv), work(work), io(io),
          side(*io.threads, [this] {
              prepare();
              stagedReady.set_value();
              if (preparedOk && this->replaces) {
                  allowed = mayOverwrite(this->file, this->key, this->iv, this->work, checkError);
              }
          }) {}
    ~SaveSideWork() {
        // A thread may still be creating the staged file; work that never ran stays unrun.
        if (side.onThread()) side.wait();
        DurableFile::dropStaged(staged, io);
    }
    SaveSideWork(const SaveSideWork&) = delete;
    SaveSideWork& operator=(const SaveSideWork&) = delete;

    // Waits for the staged file. False when the save can't go on, with why; note names anything
    // restored, for the user.
    bool stagedFile(DurableFile::StagedFile& out, std::string& note, std::string& why) {
        if (side.onThread()) {
            stagedDone.wait();
        } else {
            side.wait();
        }
        note = restoredNote;
        if (!preparedOk) {
            why = prepareError;
            return false;
        }
        out = staged;
        staged = DurableFile::StagedFile();
        return true;
    }
    // True when the target may be replaced; otherwise why not.
    bool mayReplace(std::string& why) {
        side.wait();
        if (!replaces) return true;
        if (!allowed) why = checkError;
        return allowed;
    }

private:
    void prepare() {
        // Before anything else: a replacement cut short (a power cut between its two renames)
        // may have left the document's text only under its backup name.
        if (replaces) {
            const DurableFile::Recovery recovery = DurableFile::restoreInterrupted(target, restoredNote, io);
            if (recovery == DurableFile::Recovery::failed) {
                prepareError = restoredNote;
                restoredNote.clear();
                return;
            }
            // A name that held nothing when it was held holds the restored text now; the check
            // below still decides whether it may be replaced.
            if (recovery == DurableFile::Recovery::restored && !file.known) {
                static_cast<void>(DurableFile::rememberCurrent(file));
            }
        }
        preparedOk = DurableFile::createStaged(target, staged, prepareError, io);
    }

    const std::string& target;
    // Only what the name holds (known, identity) may change here, and only before the check.
    DurableFile::HeldFile& file;
    const bool replaces;
    const SecretBytes& key;
    const unsigned char* iv;
    SaveBuffers& work;
    DurableIo& io;
    std::promise<void> stagedReady;
    std::future<void> stagedDone = stagedReady.get_future();
    bool preparedOk = false;
    std::string restoredNote;
    std::string prepareError;
    DurableFile::StagedFile staged;
    bool allowed = false;
    std::string checkError;
    // Last: it starts with everything above in place, and is over before any of it goes.
    Beside side;
};

// The staged file must give back exactly the editor's text before it may replace anything.
bool verifyStaged(const std::string& tempPath, const char* text, std::size_t length, const SecretBytes& key,
                  const unsigned char* iv, SaveBuffers& work, std::string& error) {
    std::string readError;
    if (DurableFile::readRegular(tempPath, documentFileLimit, work.fileText, readError) !=
        DurableFile::ReadResult::read) {
        error = "cannot read back " + tempPath + ": " + readError;
        return false;
    }
    const bool same = DocumentCipher::decryptReusing(iv, work.fileText, work.plain, work.cipher, key) &&
                      work.plain.equals(std::string_view(text, length));
    // Kept for the next save, but not with the text in it.
    work.plain.clear();
    if (!same) error = "the written file " + tempPath + " does not give the text back";
    return same;
}

// The file and its size, never its content: the text is secret, and its cipher text a megabyte.
void reportDocument(const std::string& path, std::size_t bytes) {
    DiagnosticText::writeLine(std::cout, path + ": " + std::to_string(bytes) + " bytes");
}

// A table saved as a document looks for a free name among this many.
constexpr int tableNameAttempts = 1000;

// "list.csv" -> "list.txt", "list (2).txt", "list (3).txt", ...
std::string csvSaveName(const std::string& csvPath, int attempt) {
    const std::string stem = csvPath.substr(0, csvPath.size() - 4);
    return attempt == 1 ? stem + ".txt" : stem + " (" + std::to_string(attempt) + ").txt";
}

// Puts an opened text into the editor: nothing of the text before it stays in the buffer, where the
// text field's decoder could reach it past a malformed end.
bool place(OpenDocument& doc, const std::string& path, EntryKind kind, const SecretBytes& text,
           DurableFile::HeldFile& file, EditorBuffer& buffer) {
    buffer.wipe();
    if (!buffer.assign(text.view())) return false;
    doc.path = path;
    doc.file = std::move(file);
    doc.kind = kind;
    doc.readOnly = !isEditableText(text.view());
    if (doc.readOnly) reportError("Opening file read-only: " + path + " is " + notEditableReason);
    DiagnosticText::writeLine(std::cout, "Opening file: " + path);
    return true;
}

}  // namespace

SaveOutcome OpenDocument::save(const SecretBytes& key, const unsigned char* iv, const EditorBuffer& buffer,
                               DurableIo& io) {
    if (!saveRequested) return SaveOutcome{};
    // Cleared whatever happens: a failed save is reported once, not retried in every frame.
    saveRequested = false;
    return write(key, iv, buffer, nullptr, io);
}

SaveOutcome OpenDocument::saveAs(const SecretBytes& key, const unsigned char* iv, const EditorBuffer& buffer,
                                 const std::string& newPath, DurableIo& io) {
    return write(key, iv, buffer, &newPath, io);
}

SaveOutcome OpenDocument::write(const SecretBytes& key, const unsigned char* iv, const EditorBuffer& buffer,
                                const std::string* newPath, DurableIo& io) {
    SaveOutcome outcome;
    outcome.attempted = true;
    const auto refuse = [&](const std::string& why) {
        // The steps name the held folder through the process's own handle on it; the user knows
        // it by its path.
        const std::string reason = file.shown(why);
        reportError("Error saving " + (newPath != nullptr ? *newPath : path) + ": " + reason);
        outcome.message = "Not saved: " + reason;
        outcome.reason = reason;
        return outcome;
    };

    if (path.empty()) {
        reportError("Error saving: no document is open");
        outcome.message = "Not saved: no document is open";
        outcome.reason = "no document is open";
        return outcome;
    }
    if (readOnly) return refuse(Paths::fileName(path) + " is read-only, " + notEditableReason);
    // A table is saved as a document beside it, under a name no other file has yet; Save As
    // makes a new document under the name given.
    const bool fromTable = newPath == nullptr && kind == EntryKind::Table;
    const bool makesNew = fromTable || newPath != nullptr;
    if (newPath == nullptr && (!file.held() || file.openedAs != path)) {
        // A path set without an open: the name is held as it is now.
        std::string error;
        const DurableFile::Hold held = DurableFile::hold(path, file, error);
        if (held == DurableFile::Hold::notRegular) return refuse(Paths::fileName(path) + " is not a regular file");
        if (held == DurableFile::Hold::failed) return refuse(error);
    }
    // A table's documents go beside the file it was opened from, under names of its own.
    const std::string tableBase =
        !fromTable ? std::string() : Paths::fileName(path) == file.name ? path : Paths::join(file.folderPath, file.name);
    const auto tableName = [&](int attempt) { return csvSaveName(tableBase, attempt); };
    const std::string target = newPath != nullptr ? *newPath
                               : fromTable        ? file.pathOf(Paths::fileName(tableName(1)))
                                                  : file.path();
    SaveSideWork side(target, file, !makesNew, key, iv, saveBuffers, io);

    // The text is encrypted where the editor holds it; the buffers are this document's own.
    const char* const text = buffer.data();
    const std::size_t length = buffer.size();
    SaveBuffers& work = saveBuffers;
    std::string& hex = work.hex;
    if (!DocumentCipher::encryptReusing(iv, text, length, hex, work.cipher, key)) {
        return refuse("the text could not be encrypted");
    }
    // One line of hex; the line break as the system's text files have it.
    hex += Paths::asTextFile("\n");
    reportDocument(path, hex.size());

    std::string error;
    std::string restored;
    DurableFile::StagedFile staged;
    const bool created = side.stagedFile(staged, restored, error);
    if (!restored.empty()) reportError(restored);
    if (!created) return refuse(error);
    // The staged file is read back while its flush runs; one that fails the check never replaces
    // anything.
    const DurableFile::StagedCheck givesTextBack = [&](const std::string& stagedPath, std::string& why) {
        return verifyStaged(stagedPath, text, length, key, iv, work, why);
    };
    std::string tempPath;
    const bool filled = DurableFile::fillStaged(staged, target, hex, givesTextBack, tempPath, error, io);
    if (!side.mayReplace(error)) {
        if (filled) DurableFile::discard(tempPath, io);
        return refuse(error);
    }
    if (!filled) return refuse(error);

    std::string savedAt = path;
    DurableFile::Placement placement = DurableFile::Placement::failed;
    if (newPath != nullptr) {
        placement = DurableFile::placeNew(tempPath, *newPath, error, io);
        savedAt = *newPath;
        if (placement == DurableFile::Placement::targetExists) {
            DurableFile::discard(tempPath, io);
            return refuse(Paths::fileName(*newPath) + " already exists");
        }
    } else if (fromTable) {
        for (int attempt = 1; attempt <= tableNameAttempts; ++attempt) {
            const std::string candidate = tableName(attempt);
            placement = DurableFile::placeNew(tempPath, file.pathOf(Paths::fileName(candidate)), error, io);
            if (placement == DurableFile::Placement::targetExists) continue;
            savedAt = candidate;
            break;
        }
        if (placement == DurableFile::Placement::targetExists) {
            error = "no free name for a document beside " + Paths::fileName(path);
            placement = DurableFile::Placement::failed;
        }
    } else {
        // Looked at again just before the move: the name may have changed hands while the new
        // text was written. A name that holds nothing is only ever given one.
        std::string holdError;
        const DurableFile::NameHolds holds = DurableFile::nameHolds(file, holdError);
        const std::string notOpened = notTheOpenedFile(holds, file, holdError);
        if (!notOpened.empty()) {
            DurableFile::discard(tempPath, io);
            return refuse(notOpened);
        }
        if (holds == DurableFile::NameHolds::missing) {
            placement = DurableFile::placeNew(tempPath, target, error, io);
            if (placement == DurableFile::Placement::targetExists) {
                DurableFile::discard(tempPath, io);
                return refuse(file.name + " appeared while it was being saved");
            }
        } else {
            placement = DurableFile::replace(tempPath, target, error, io);
        }
    }
    if (placement == DurableFile::Placement::failed) {
        DurableFile::discard(tempPath, io);
        return refuse(error);
    }
    // The name holds the new file now: the next save replaces that one.
    if (fromTable) {
        file.name = Paths::fileName(savedAt);
        file.openedAs = savedAt;
        file.viaLink = false;
    } else if (newPath != nullptr) {
        std::string holdError;
        static_cast<void>(DurableFile::hold(savedAt, file, holdError));
    }
    static_cast<void>(DurableFile::rememberCurrent(file));
    // Later saves go to the new document; the table, or the document saved as another, is never
    // written.
    if (makesNew) {
        path = savedAt;
        kind = EntryKind::Text;
    }
    if (placement == DurableFile::Placement::placedUnflushed) {
        // The new text shows, but a power failure may still bring the old one back.
        error = file.shown(error);
        reportError("Error saving " + savedAt + ": " + error);
        outcome.message = "Not saved safely: " + error;
        return outcome;
    }
    DiagnosticText::writeLine(std::cout, "Saved at: " + savedAt);
    outcome.saved = true;
    const std::string what = (newPath != nullptr ? "as " : "") + Paths::fileName(savedAt);
    outcome.message = restored.empty() ? "Saved " + what : restored + ", then saved " + what;
    return outcome;
}

bool openDocumentOfKind(EntryKind kind, OpenDocument& doc, const std::string& path, const SecretBytes& key,
                        const unsigned char* iv, EditorBuffer& buffer, std::string& whyNot) {
    switch (ruleOf(kind).open) {
        case OpenAction::EncryptedDocument: return openEncryptedDocument(doc, path, key, iv, buffer, whyNot);
        case OpenAction::PlainTable: return openCsvDocument(doc, path, key, buffer, whyNot);
        case OpenAction::EnterFolder:
        case OpenAction::WithAssociation:
        case OpenAction::StartProgram:
        case OpenAction::AskThenStart: break;
    }
    whyNot = Paths::fileName(path) + " is not a document";
    reportError("Error opening file: " + path + " is a " + ruleOf(kind).typeLabel + ", not a document");
    return false;
}

EntryKind documentKindOf(const std::string& path) {
    return kindByEnding(path) == EntryKind::Table ? EntryKind::Table : EntryKind::Text;
}

bool openEncryptedDocument(OpenDocument& doc, const std::string& path, const SecretBytes& key,
                           const unsigned char* iv, EditorBuffer& buffer, std::string& whyNot) {
    // The file read must be the one held: a name swapped in between would make a later save
    // replace another file than the one shown.
    FileIdentity before;
    std::string identityError;
    const IdentityResult seen = identifyFile(path, before, identityError);
    std::string text;
    if (!readDocumentFile(path, documentFileLimit, text, whyNot)) return false;
    DurableFile::HeldFile held;
    if (!holdOpened(path, seen, before, held, whyNot)) return false;
    reportDocument(path, text.size());

    // An empty file is a new, empty document. Anything else must decrypt under the key: the
    // cipher's output for a wrong key or a plain file is not the file's content.
    SecretBytes plaintext;
    if (!isBlank(text) && !DocumentCipher::decryptChecked(iv, text, plaintext, key)) {
        reportError("Error opening file: " + path + " does not decrypt under the master password");
        whyNot = Paths::fileName(path) + " does not decrypt under the master password";
        return false;
    }
    const std::size_t length = shownPart(plaintext.view()).size();
    if (!fits(length)) {
        refuseTooLarge(path, length, whyNot);
        return false;
    }
    return place(doc, path, EntryKind::Text, plaintext, held, buffer);
}

bool openCsvDocument(OpenDocument& doc, const std::string& path, const SecretBytes& /*key*/, EditorBuffer& buffer,
                     std::string& whyNot) {
    // A table larger than the buffer can't fit it, underlined or not.
    FileIdentity before;
    std::string identityError;
    const IdentityResult seen = identifyFile(path, before, identityError);
    std::string raw;
    if (!readDocumentFile(path, EditorBuffer::capacity + 1, raw, whyNot)) return false;
    DurableFile::HeldFile held;
    if (!holdOpened(path, seen, before, held, whyNot)) {
        SecureMemory::wipe(raw.data(), raw.size());
        return false;
    }
    SecretBytes text;
    const std::string_view all(raw);
    // A record's marks so far: a line break inside a quoted field continues it on the next line.
    bool quoted = false;
    bool hasNote = false;
    bool hasComma = false;
    std::size_t start = 0;
    while (start < all.size()) {
        const std::size_t found = all.find('\n', start);
        const bool broken = found != std::string_view::npos;
        const std::size_t end = broken ? found : all.size();
        const std::string_view line = all.substr(start, end - start);
        start = end + 1;
        text.append(line);
        quoted = (std::count(line.begin(), line.end(), '"') % 2 == 1) != quoted;
        hasComma = hasComma || line.find(',') != std::string_view::npos;
        hasNote = hasNote || line.find("note") != std::string_view::npos;
        const char underline = quoted ? '\0' : hasNote ? '#' : hasComma ? '_' : '\0';
        if (underline != '\0') {
            text.push_back('\n');
            text.append(std::string(line.size(), underline));
            text.append("\n\n");
        } else if (broken) {
            text.push_back('\n');
        }
        if (!quoted) hasNote = hasComma = false;
    }
    // The table's words live on in the editor only.
    SecureMemory::wipe(raw.data(), raw.size());
    const std::size_t length = shownPart(text.view()).size();
    if (!fits(length)) {
        refuseTooLarge(path, length, whyNot);
        return false;
    }
    return place(doc, path, EntryKind::Table, text, held, buffer);
}
