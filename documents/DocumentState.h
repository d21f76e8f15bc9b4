#pragma once
// The document the editor shows: its path and pending requests, its name on the editor's title
// bar, the text buffer, and whether the text holds edits the file does not have yet.
#include <array>
#include <cstdint>
#include <string>

#include "documents/EditorView.h"
#include "documents/OpenDocument.h"

struct DocumentState {
    OpenDocument openDocument;
    std::string docTitle;
    EditorBuffer editorBuffer;
    // Where the user is in the text: the editor keeps it current while it shows the text, a lock
    // seals it with the work (and a draft keeps it), and the unlock hands it back.
    EditorView place;
    // Work came back with its place: the editor's next frame puts caret, selection and scroll
    // there, takes the keys without a click, and clears this.
    bool placeToRestore = false;

    // A text put into the buffer as a whole (an open, a restore, a wipe) is what the file holds
    // until the text field edits it. Runs every frame before the editor.
    void track();
    // The text field changed the text: it is unsaved unless it reads as the saved text again.
    void textEdited();
    // A text put in over the opened file's (a restored draft) is an edit of it, not a new text.
    void adoptAsEdit();
    // The text as put in holds edits its file lacks, but what the file holds is not known here
    // (work brought back after a lock): it stays unsaved until it is saved.
    void markUnsaved();
    // Counts the edits, so a follower can tell that one happened since it last looked.
    [[nodiscard]] std::uint64_t edits() const { return editCount; }
    // The text as it stands is what the file now holds.
    void markSaved();
    [[nodiscard]] bool unsaved() const { return dirty; }
    // A document is open while it has a path.
    [[nodiscard]] bool isOpen() const { return !openDocument.path.empty(); }
    // Ends the document: the text wiped, the path and title forgotten, nothing pending.
    void close();

private:
    void rebase();

    std::array<unsigned char, 32> savedDigest{};
    std::size_t savedLength = 0;
    std::uint64_t seenRevision = ~std::uint64_t{0};
    bool dirty = false;
    std::uint64_t editCount = 0;
};
