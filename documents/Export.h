#pragma once
// Writing an export: the editor's text, plain or encrypted, as <name>_Export.<ext> beside the
// shown folder's files. An existing export is only ever replaced when the caller says so, after
// asking the user; the OpenDocument writers are the replacing form of these.
#include <string>
#include <string_view>

#include "platform/SecretBytes.h"
#include "documents/OpenDocument.h"
#include "platform/DurableIo.h"

namespace Export {

// "plan.txt" -> "plan_Export.txt", "page.html" -> "page_Export.html", "notes" -> "notes_Export".
[[nodiscard]] std::string exportName(const std::string& fileName);

// The export file of the document fileName in folder, built on a copy: folder is only read.
// False, reported on standard error with the reason in whyNot, when either is empty.
[[nodiscard]] bool targetOf(const std::string& folder, const std::string& fileName, std::string& target,
                            std::string& whyNot);

// Whether anything (a file, a folder, a link, even a broken one) has the name target.
[[nodiscard]] bool taken(const std::string& target);

enum class Overwrite {
    never,    // an existing target stays as it is; the result says so
    replace,  // the user said to replace it: the new file is moved over it
};

struct Result {
    SaveOutcome outcome;
    // Overwrite::never found the name taken: nothing was written.
    bool targetExists = false;
};

// Writes the text, and one line break after it, to target.
[[nodiscard]] Result writePlain(const std::string& target, std::string_view plaintext, Overwrite overwrite,
                                DurableIo& io = systemDurableIo());
// Writes the text encrypted under key in the vault's document form, and one line break.
[[nodiscard]] Result writeEncrypted(const std::string& target, const SecretBytes& key, const unsigned char* iv,
                                    std::string_view plaintext, Overwrite overwrite,
                                    DurableIo& io = systemDurableIo());

// The key of an encrypted export: the deployment's configured key, or, when none is configured,
// the master key, so the export is a vault document that only the master password opens. The
// answer views one of the two; the caller copies it into the SecretBytes it encrypts with.
[[nodiscard]] std::string_view keyFor(std::string_view configured, const SecretBytes& masterKey);

}  // namespace Export
