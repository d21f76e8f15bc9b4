#include "documents/DocumentState.h"

#include <algorithm>

#include <cryptopp/sha.h>

#include "platform/SecureMemory.h"

namespace {

std::array<unsigned char, 32> digestOf(std::string_view text) {
    std::array<unsigned char, 32> digest{};
    CryptoPP::SHA256 hash;
    hash.CalculateDigest(digest.data(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return digest;
}

void wipeString(std::string& text) {
    SecureMemory::wipe(text.data(), text.size());
    text.clear();
}

}  // namespace

void DocumentState::rebase() {
    const std::string_view text = editorBuffer.view();
    savedLength = text.size();
    savedDigest = digestOf(text);
    seenRevision = editorBuffer.revision();
    dirty = false;
}

void DocumentState::track() {
    if (editorBuffer.revision() != seenRevision) rebase();
}

void DocumentState::textEdited() {
    // The edit may come in the same frame as a new text; that text is the saved one first.
    track();
    adoptAsEdit();
}

void DocumentState::adoptAsEdit() {
    seenRevision = editorBuffer.revision();
    const std::string_view text = editorBuffer.view();
    // A length that differs settles it without reading the text.
    dirty = text.size() != savedLength || digestOf(text) != savedDigest;
    ++editCount;
}

void DocumentState::markSaved() { rebase(); }

void DocumentState::markUnsaved() {
    seenRevision = editorBuffer.revision();
    // No text is this long, so none reads as the saved one.
    savedLength = ~std::size_t{0};
    dirty = true;
    ++editCount;
}

void DocumentState::close() {
    editorBuffer.wipe();
    wipeString(openDocument.path);
    wipeString(docTitle);
    openDocument.saveRequested = false;
    openDocument.exportRequested = false;
    openDocument.readOnly = false;
    openDocument.kind = EntryKind::Text;
    openDocument.file.release();
    place = EditorView{};
    placeToRestore = false;
    rebase();
}
