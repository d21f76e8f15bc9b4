// Writing an export: the plain or encrypted text of the editor beside the shown folder's files.
#include <iostream>
#include <string>

#include "crypto/DocumentCipher.h"
#include "documents/OpenDocument.h"
#include "platform/DurableFile.h"
#include "platform/Paths.h"
#include "platform/SecureMemory.h"

namespace {

void reportError(const std::string& line) { std::cerr << line << '\n' << std::flush; }

// "plan.txt" -> "plan_Export.txt", "page.html" -> "page_Export.html", "notes" -> "notes_Export".
std::string exportName(const std::string& fileName) {
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos) return fileName + "_Export";
    return fileName.substr(0, dot) + "_Export" + fileName.substr(dot);
}

// The export file's path, built on a copy: the browser's folder text is never touched. Says why
// not in whyNot.
bool exportTarget(const std::string& folder, const std::string& fileName, std::string& target, std::string& whyNot) {
    if (fileName.empty()) {
        whyNot = "no document is open";
        reportError("Error exporting: " + whyNot);
        return false;
    }
    if (folder.empty()) {
        whyNot = "no folder is shown";
        reportError("Error exporting " + fileName + ": " + whyNot);
        return false;
    }
    target = Paths::join(folder, exportName(fileName));
    return true;
}

SaveOutcome notExported(const std::string& reason) {
    SaveOutcome outcome;
    outcome.attempted = true;
    outcome.message = "Not exported: " + reason;
    return outcome;
}

// Replaces target whole, so an interrupted export never leaves half a file behind.
SaveOutcome writeExport(const std::string& target, std::string& content, DurableIo& io) {
    std::string error;
    std::string written = Paths::asTextFile(content);
    const bool ok = DurableFile::write(target, written, error, io);
    // A plain export's text is the document's: it stays in the file and nowhere else.
    SecureMemory::wipe(content.data(), content.size());
    SecureMemory::wipe(written.data(), written.size());
    if (!ok) {
        reportError("Error exporting " + target + ": " + error);
        return notExported(error);
    }
    std::cout << "Saved at: " << target << '\n' << std::flush;
    SaveOutcome outcome;
    outcome.attempted = true;
    outcome.saved = true;
    outcome.message = "Exported " + Paths::fileName(target);
    return outcome;
}

}  // namespace

SaveOutcome OpenDocument::exportPlain(const std::string& folder, std::string_view plaintext,
                                     const std::string& fileName, DurableIo& io) {
    if (!exportRequested) return {};
    exportRequested = false;
    std::string target, whyNot;
    if (!exportTarget(folder, fileName, target, whyNot)) return notExported(whyNot);
    std::string content;
    content.reserve(plaintext.size() + 1);
    content.append(plaintext).push_back('\n');
    return writeExport(target, content, io);
}

SaveOutcome OpenDocument::exportEncrypted(const std::string& folder, const SecretBytes& key, const unsigned char* iv,
                                          const std::string& fileName, const EditorBuffer& buffer, DurableIo& io) {
    if (!exportRequested) return {};
    exportRequested = false;
    std::string target, whyNot;
    if (!exportTarget(folder, fileName, target, whyNot)) return notExported(whyNot);
    std::string hex;
    // A key the cipher refuses gives no text at all; an export file holding only a line break
    // would pass for an empty document.
    if (!DocumentCipher::encryptChecked(iv, buffer.view(), hex, key)) {
        reportError("Error exporting " + target + ": the text could not be encrypted");
        return notExported("the text could not be encrypted");
    }
    hex.push_back('\n');
    return writeExport(target, hex, io);
}
