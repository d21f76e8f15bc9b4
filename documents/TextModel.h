#pragma once
// Editing a TextBuffer as a writer expects: the caret and the selection, the edits keys and
// menus make, steps by character, word and line, the undo and redo history, the text's own
// line ending, and find and replace. Pure: no window, no font, no clipboard. The visual rows
// (Home, End, Up, Down and Page keys under soft wrap) are the layout's; it hands the model the
// offset to go to (moveTo).
//
// Offsets are bytes into the UTF-8 text. The caret and the anchor always stand on a character's
// first byte; a byte that is not part of a well-formed UTF-8 sequence counts as a character of
// its own (a read-only text may hold them). Every edit keeps the text valid UTF-8 when it was.
//
// The history's removed and inserted bytes live in secret memory and are wiped by forget() and
// whenever records are dropped; what it keeps outside is offsets and lengths only.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "documents/TextBuffer.h"
#include "platform/SecretBytes.h"

class TextModel {
public:
    // The text is the buffer's; the model follows it. A new text (the buffer's revision changed:
    // an open, a restore, a wipe) drops the history and puts the caret at its start; the model
    // notices at the next call.
    explicit TextModel(TextBuffer& text);

    [[nodiscard]] const TextBuffer& text() const { return buffer; }

    // ---- Caret and selection. The selection runs between anchor and caret (either order).
    struct Range {
        std::size_t begin = 0;
        std::size_t end = 0;
        [[nodiscard]] bool empty() const { return begin == end; }
        [[nodiscard]] std::size_t length() const { return end - begin; }
    };
    [[nodiscard]] std::size_t caret() const;
    [[nodiscard]] std::size_t anchor() const;
    [[nodiscard]] Range selection() const;
    [[nodiscard]] std::string_view selectedText() const;
    // Moves the caret to offset (clamped to the text, moved back to a character's start);
    // extend keeps the anchor (Shift), otherwise the selection collapses there.
    void moveTo(std::size_t offset, bool extend);
    // Selects [anchor, caret) as given (both clamped as moveTo does).
    void select(std::size_t anchor, std::size_t caret);
    void selectAll();
    // Double click: the word (or the run of spaces, or the one punctuation mark) at offset.
    void selectWordAt(std::size_t offset);
    // Triple click: the whole line at offset, with its line break.
    void selectLineAt(std::size_t offset);

    // ---- Steps the model knows without a layout.
    enum class Step {
        characterBack, characterForward,
        wordBack, wordForward,  // to the start of the previous word / past the end of the next (Ctrl+arrows)
        lineStart, lineEnd,     // of the logical line (the layout does visual rows)
        textStart, textEnd,     // Ctrl+Home, Ctrl+End
    };
    [[nodiscard]] std::size_t stepFrom(std::size_t offset, Step step) const;
    // A move by step; without extend, a character step over a selection collapses it to the
    // side it goes to (Left to its start, Right to its end), as editors do.
    void move(Step step, bool extend);

    // ---- Edits. Each replaces the selection (or works at the caret) and leaves the caret after it.
    enum class Edit {
        applied,   // the text changed
        nothing,   // nothing to do (Backspace at the start, an empty paste)
        tooLong,   // refused: the text would pass the buffer's limit; nothing changed
        readOnly,  // refused: the text is read-only; nothing changed
    };
    // Typed text (one or more characters, any of Unicode); a run of typing is grouped into one
    // undo step per word.
    Edit type(std::string_view utf8);
    // Enter: the text's own line ending ("\r\n" when its first line break is one, else "\n").
    Edit newline();
    // A paste or an insert from a menu (a generated password): one undo step, its line breaks
    // turned into the text's own.
    Edit insert(std::string_view utf8);
    // Backspace and Delete: the selection, else one character (a "\r\n" pair as one), or with
    // word set (Ctrl) back to the previous word start / up to the next word end.
    Edit eraseBack(bool word);
    Edit eraseForward(bool word);
    // Cut's removal; the caller copies selectedText() first.
    Edit eraseSelection();

    void setReadOnly(bool on) { readOnlyText = on; }
    [[nodiscard]] bool readOnly() const { return readOnlyText; }

    // ---- Undo and redo. A save keeps the history; forget() ends it.
    bool undo();
    bool redo();
    [[nodiscard]] bool canUndo() const;
    [[nodiscard]] bool canRedo() const;
    // Wipes the history's bytes and gives their pages back; the caret goes to the start. For
    // the lock and the close of a document.
    void forget();

    // ---- Find and replace.
    struct FindOptions {
        bool matchCase = false;
        bool wholeWord = false;
    };
    // The first match at or after from (backwards: the last one ending at or before from),
    // wrapping round the text; an empty range when there is none or needle is empty. Case is
    // folded for Latin, Greek and Cyrillic letters when !matchCase.
    [[nodiscard]] Range find(std::string_view needle, FindOptions options, std::size_t from, bool backwards) const;
    // Every match, in order, not overlapping; into is cleared first.
    void findAll(std::string_view needle, FindOptions options, std::vector<Range>& into) const;
    // Replaces the selection with replacement when the selection is a match of needle; then
    // selects the next match. One undo step.
    Edit replaceSelected(std::string_view needle, std::string_view replacement, FindOptions options);
    // Replaces every match; one undo step. count says how many were replaced.
    Edit replaceAll(std::string_view needle, std::string_view replacement, FindOptions options, std::size_t& count);

    // ---- Counts for the status row (kept up to date edit by edit, never a whole-text scan per frame).
    // The caret's line and column, both from 1; the column counts characters.
    [[nodiscard]] std::size_t caretLine() const;
    [[nodiscard]] std::size_t caretColumn() const;
    // Characters in the selection.
    [[nodiscard]] std::size_t selectedCharacters() const;
    // Words in the whole text: runs of letters, digits and other word characters.
    [[nodiscard]] std::size_t words() const;

    // The first byte of the character that holds offset, and the start of the next character.
    [[nodiscard]] std::size_t characterStart(std::size_t offset) const;
    [[nodiscard]] std::size_t nextCharacter(std::size_t offset) const;

private:
    TextBuffer& buffer;
    bool readOnlyText = false;
    // (The implementation's state: caret, anchor, history records and their secret bytes,
    // counts.)
};
