#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/EntryKind.h"
#include "platform/SecretBytes.h"
#include "platform/DurableFile.h"
#include "platform/DurableIo.h"
#include "documents/TextBuffer.h"

// What became of a save or export request, in words for the user.
struct SaveOutcome {
    bool attempted = false;  // a request was made in this frame
    bool saved = false;
    std::string message;
    // Why not, without the "Not saved: " before it: for a form that shows it beside the name.
    std::string reason{};
};

// The buffers a save reuses from one save to the next, so a megabyte document costs no fresh
// megabyte strings at each save. The plaintext one is wiped after every use.
struct SaveBuffers {
    std::string hex;
    std::string cipher;
    SecretBytes plain;  // the staged file's text, checked against the editor's and wiped
    std::string fileText;  // the staged file, read back
    // The file to be replaced and its cipher bytes, checked while the new file is written.
    std::string replacedText;
    std::string replacedCipher;
    SecretBytes replacedPlain;  // its text, checked for being text and wiped
};

// Why a document opens read-only and can't be saved: its bytes would not survive the editor.
inline constexpr char notEditableReason[] = "not UTF-8 text under this password: wrong password or another encoding";

// The open document's path and the save and export requests.
struct OpenDocument {
    bool saveRequested = false;
    bool exportRequested = false;
    // The text is not UTF-8 without zero bytes: shown, never saved. Set by every open.
    bool readOnly = false;
    std::string path;
    // What it was opened as, Text or Table: a table's save writes a new document beside it, and
    // the document is Text from then on.
    EntryKind kind = EntryKind::Text;
    // The file it was opened from, in its folder: a save replaces that file only, and refuses
    // when the name holds another file or a link by then. Empty for a path set without an open
    // (a draft whose file was gone): the first save holds the name as it finds it.
    DurableFile::HeldFile file;
    SaveBuffers saveBuffers;

    // Runs when a save was requested: encrypts the buffer's text under key and writes the held
    // file through io (a table's new document beside it). On any failure the file keeps its old text and no temporary file is left;
    // the one exception is a folder that can't be flushed after the new file is in place.
    SaveOutcome save(const SecretBytes& key, const unsigned char* iv, const EditorBuffer& buffer,
                     DurableIo& io = systemDurableIo());
    // Save As: writes the buffer's text encrypted as a new document at newPath, the same durable
    // way, and only where no file is yet (one there is refused and left as it is). Once the text
    // is there, this is that document, of kind Text; the file at path is not touched. A text that
    // can't be saved (read-only) can't be saved as either.
    SaveOutcome saveAs(const SecretBytes& key, const unsigned char* iv, const EditorBuffer& buffer,
                       const std::string& newPath, DurableIo& io = systemDurableIo());

    // The export writers (Export.cpp) act only while exportRequested is set, and clear it. They
    // write folder/<fileName with "_Export" before its extension>, replacing that file whole;
    // folder is only read.
    SaveOutcome exportPlain(const std::string& folder, std::string_view plaintext, const std::string& fileName,
                            DurableIo& io = systemDurableIo());
    // The buffer's text encrypted under key, in the vault's document form.
    SaveOutcome exportEncrypted(const std::string& folder, const SecretBytes& key, const unsigned char* iv,
                                const std::string& fileName, const EditorBuffer& buffer,
                                DurableIo& io = systemDurableIo());

private:
    // A save to the document's own file (newPath null) or a Save As.
    SaveOutcome write(const SecretBytes& key, const unsigned char* iv, const EditorBuffer& buffer,
                      const std::string* newPath, DurableIo& io);
};

// The largest vault document file: the hex text of the longest text the editor holds, with its
// padding block and a line break.
inline constexpr std::size_t documentFileLimit = 2 * (EditorBuffer::capacity + 16) + 2;

// The one way a listed file or a draft's file opens in the editor: an entry of a kind whose
// open action is a document (EncryptedDocument or PlainTable) opens as that kind, with
// doc.kind set to it. Any other kind is refused with why.
[[nodiscard]] bool openDocumentOfKind(EntryKind kind, OpenDocument& doc, const std::string& path,
                                      const SecretBytes& key, const unsigned char* iv, EditorBuffer& buffer,
                                      std::string& whyNot);
// The kind a document at path opens as, by its ending: a draft holds only its file's path.
[[nodiscard]] EntryKind documentKindOf(const std::string& path);

// Opens a vault document: decrypts the file's hex text with key into buffer, sets doc.path and
// holds the file in doc.file. Only a regular file (or a link to one, which is followed now) is read, and no more of it than a document can hold.
// Returns false, changing nothing and saying why in whyNot, when the file can't be read, is not a
// document of this key, or its text does not fit the buffer. An empty file is an empty document.
// The whole buffer is wiped before the text goes in. A text that is not UTF-8 or holds a zero
// byte (padding that checks out by chance under a wrong key, another encoding) opens with
// doc.readOnly set, shown up to its first zero byte. Sets doc.kind to Text.
[[nodiscard]] bool openEncryptedDocument(OpenDocument& doc, const std::string& path, const SecretBytes& key,
                                         const unsigned char* iv, EditorBuffer& buffer, std::string& whyNot);
// Opens a comma-separated file as plain text, every line as the file has it, each record
// (lines joined by a quoted field's line break count as one) underlined when it has a comma,
// with '#' when it mentions a note. Returns false, changing
// nothing and saying why, when the file can't be read or the text does not fit the buffer. Wipes
// the buffer and sets doc.readOnly as openEncryptedDocument does; doc.kind to Table.
[[nodiscard]] bool openCsvDocument(OpenDocument& doc, const std::string& path, const SecretBytes& key,
                                   EditorBuffer& buffer, std::string& whyNot);
