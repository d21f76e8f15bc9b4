// Writing an export: the plain or encrypted text of the editor beside the shown folder's files.
#include "documents/Export.h"

#include <filesystem>
#include <iostream>
#include <string>

#include "crypto/DocumentCipher.h"
#include "platform/DurableFile.h"
#include "platform/Paths.h"
#include "platform/SecureMemory.h"
#include "platform/DiagnosticText.h"

namespace Export {
namespace {

void reportError(const std::string& line) { DiagnosticText::writeLine(std::cerr, line); }

Result notExported(const std::string& reason) {
    Result result;
    result.outcome.attempted = true;
    result.outcome.message = "Not exported: " + reason;
    return result;
}

// Writes content (wiped afterwards: a plain export's text is the document's, and stays in the
// file and nowhere else) whole to target: an interrupted export never leaves half a file.
Result writeWhole(const std::string& target, std::string& content, Overwrite overwrite, DurableIo& io) {
    std::string error, tempPath;
    std::string written = Paths::asTextFile(content);
    const bool staged = DurableFile::stage(target, written, tempPath, error, io);
    SecureMemory::wipe(content.data(), content.size());
    SecureMemory::wipe(written.data(), written.size());
    DurableFile::Placement placement = DurableFile::Placement::failed;
    if (staged) {
        placement = overwrite == Overwrite::replace ? DurableFile::replace(tempPath, target, error, io)
                                                    : DurableFile::placeNew(tempPath, target, error, io);
    }
    if (placement == DurableFile::Placement::targetExists) {
        // Taken since the caller looked: nothing is written without the user's word.
        DurableFile::discard(tempPath, io);
        Result result;
        result.targetExists = true;
        return result;
    }
    if (placement != DurableFile::Placement::placed) {
        if (placement == DurableFile::Placement::failed) DurableFile::discard(tempPath, io);
        reportError("Error exporting " + target + ": " + error);
        return notExported(error);
    }
    DiagnosticText::writeLine(std::cout, "Saved at: " + target);
    Result result;
    result.outcome.attempted = true;
    result.outcome.saved = true;
    result.outcome.message = "Exported " + Paths::fileName(target);
    return result;
}

}  // namespace

std::string exportName(const std::string& fileName) {
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos) return fileName + "_Export";
    return fileName.substr(0, dot) + "_Export" + fileName.substr(dot);
}

bool targetOf(const std::string& folder, const std::string& fileName, std::string& target, std::string& whyNot) {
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

bool taken(const std::string& target) {
    std::error_code error;
    // Paths are UTF-8 on every system; the link itself counts, not what it leads to.
    const auto status = std::filesystem::symlink_status(std::filesystem::u8path(target), error);
    return std::filesystem::exists(status);
}

Result writePlain(const std::string& target, std::string_view plaintext, Overwrite overwrite, DurableIo& io) {
    std::string content;
    content.reserve(plaintext.size() + 1);
    content.append(plaintext).push_back('\n');
    return writeWhole(target, content, overwrite, io);
}

Result writeEncrypted(const std::string& target, const SecretBytes& key, const unsigned char* iv,
                      std::string_view plaintext, Overwrite overwrite, DurableIo& io) {
    std::string hex;
    // A key the cipher refuses gives no text at all; an export file holding only a line break
    // would pass for an empty document.
    if (!DocumentCipher::encryptChecked(iv, plaintext, hex, key)) {
        reportError("Error exporting " + target + ": the text could not be encrypted");
        return notExported("the text could not be encrypted");
    }
    hex.push_back('\n');
    return writeWhole(target, hex, overwrite, io);
}

std::string_view keyFor(std::string_view configured, const SecretBytes& masterKey) {
    return configured.empty() ? masterKey.view() : configured;
}

}  // namespace Export

SaveOutcome OpenDocument::exportPlain(const std::string& folder, std::string_view plaintext,
                                     const std::string& fileName, DurableIo& io) {
    if (!exportRequested) return {};
    exportRequested = false;
    std::string target, whyNot;
    if (!Export::targetOf(folder, fileName, target, whyNot)) return Export::notExported(whyNot).outcome;
    return Export::writePlain(target, plaintext, Export::Overwrite::replace, io).outcome;
}

SaveOutcome OpenDocument::exportEncrypted(const std::string& folder, const SecretBytes& key, const unsigned char* iv,
                                          const std::string& fileName, const EditorBuffer& buffer, DurableIo& io) {
    if (!exportRequested) return {};
    exportRequested = false;
    std::string target, whyNot;
    if (!Export::targetOf(folder, fileName, target, whyNot)) return Export::notExported(whyNot).outcome;
    return Export::writeEncrypted(target, key, iv, buffer.view(), Export::Overwrite::replace, io).outcome;
}
