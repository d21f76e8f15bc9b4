#pragma once
// Editing a TextBuffer as a writer expects: the caret and the selection, the edits keys and
// menus make, steps by character, word and line, the undo and redo history, the text's own
// line ending, and find and replace. Pure: no window, no font, no clipboard. The visual rows
// (Home, End, Up, Down and Page keys under soft wrap) are the layout's; it hands the model the
// offset to go to (moveTo).
//
// Offsets are bytes into the UTF-8 text. The caret and the anchor always stand on a character's
// first byte; a byte that is not part of a well-formed UTF-8 sequence counts as a character of
// its own (a read-only text may hold them). A "\r\n" pair is one character: the caret never
// stands between its bytes (an edit that brings a lone "\r" and "\n" together leaves it before
// the pair). Every edit keeps the text valid UTF-8 when it was.
//
// The history's removed and inserted bytes live in one secret arena, wiped by forget() and
// whenever records are dropped; what it keeps outside is offsets and lengths only. The model
// sees no lock: whoever locks calls forget() (a wipe of the buffer alone would leave the history
// in its pages until the model's next call). No copy of the text is made anywhere else; find and
// replace take their needles as views (of the find bar's own TextBuffers).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "documents/TextBuffer.h"
#include "platform/SecretBytes.h"

class TextModel {
public:
    // The text is the buffer's; the model follows it. A new text (the buffer's revision changed:
    // an open, a restore, a wipe) drops the history and puts the caret at its start; the model
    // notices at the next call, const queries included. An edit made on the buffer past the model
    // drops the history too (its records no longer fit the text) and keeps the caret and anchor
    // where they were, moved back into the text.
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
    // undo step per word: a word character typed after a non-word one starts a new step, so
    // "one two" undoes as "two", then "one ". A move, a selection, an undo or an edit of another
    // kind ends the group.
    // Every edit's text goes in as valid UTF-8: a byte that starts no well-formed sequence becomes
    // U+FFFD and zero bytes are left out (an insert of nothing else is `nothing`).
    Edit type(std::string_view utf8);
    // Enter: the text's own line ending ("\r\n" when its first line break is one, else "\n").
    Edit newline();
    // A paste or an insert from a menu (a generated password): one undo step, its line breaks
    // ("\r\n", "\r" or "\n") turned into the text's own. type() turns them the same way.
    Edit insert(std::string_view utf8);
    // Backspace and Delete: the selection, else one character (a "\r\n" pair as one), or with
    // word set (Ctrl) back to the previous word start / up to the next word end (stepFrom's
    // wordBack / wordForward). A run of Backspace (or of Delete) by character is one undo step;
    // each word erase and each erased selection is a step of its own.
    Edit eraseBack(bool word);
    Edit eraseForward(bool word);
    // Cut's removal; the caller copies selectedText() first.
    Edit eraseSelection();

    void setReadOnly(bool on) { readOnlyText = on; }
    [[nodiscard]] bool readOnly() const { return readOnlyText; }

    // ---- Undo and redo. A save keeps the history; forget() ends it. An undo puts back the
    // selection from before the step, a redo the caret after it. Read-only texts refuse both.
    // Any new edit ends what could be redone.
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
    // Every match, in order, not overlapping; into is cleared first. A match never starts or
    // ends inside a character or a "\r\n" pair; with wholeWord the characters on either side of
    // it are no word characters. find() considers overlapping matches.
    void findAll(std::string_view needle, FindOptions options, std::vector<Range>& into) const;
    // Replaces the selection with replacement when the selection is a match of needle (applied),
    // then selects the next match after the caret, wrapping round. Not on a match: only selects
    // the next one (nothing). One undo step; replacement's line breaks become the text's.
    Edit replaceSelected(std::string_view needle, std::string_view replacement, FindOptions options);
    // Replaces every match (findAll's); one undo step. count says how many were replaced. The
    // caret and anchor keep their places in the text around the matches (one inside a match goes
    // to the end of its replacement); undo puts the old selection back.
    Edit replaceAll(std::string_view needle, std::string_view replacement, FindOptions options, std::size_t& count);

    // ---- Counts for the status row (kept up to date edit by edit, never a whole-text scan per frame).
    // The caret's line and column, both from 1; the column counts characters.
    [[nodiscard]] std::size_t caretLine() const;
    [[nodiscard]] std::size_t caretColumn() const;
    // Characters in the selection.
    [[nodiscard]] std::size_t selectedCharacters() const;
    // Words in the whole text: runs of word characters (isWordCharacter). Counted once for a new
    // text, then edit by edit over the words each edit touches only.
    [[nodiscard]] std::size_t words() const;

    // The first byte of the character that holds offset, and the start of the next character.
    [[nodiscard]] std::size_t characterStart(std::size_t offset) const;
    [[nodiscard]] std::size_t nextCharacter(std::size_t offset) const;

    // ---- Character classes, shared with the layout and the find bar.
    // Letters, digits, '_' and the letters and ideographs of other scripts: what a word is made of.
    [[nodiscard]] static bool isWordCharacter(char32_t codePoint);
    // The case-insensitive form of a letter: Latin (ASCII, Latin-1, Latin Extended-A), Greek
    // (final sigma as sigma) and Cyrillic fold to lower case; everything else is itself.
    [[nodiscard]] static char32_t foldCase(char32_t codePoint);
    // The line ending an Enter or a paste puts in: "\r\n" when the text's first line break is one.
    [[nodiscard]] std::string_view lineEnding() const;

    // The secret memory the history holds: its pages, which grow by half again at most past the
    // bytes kept (for the memory checks and the benchmarks).
    [[nodiscard]] std::size_t historyBytes() const;
    // The most history bytes kept; the oldest steps are dropped and wiped past it (a step larger
    // than it alone is still kept).
    static constexpr std::size_t historyLimit = 16u << 20;
    // The most undo steps kept, so a day of typing word by word can't grow the records without end.
    static constexpr std::size_t stepLimit = 1u << 16;

private:
    // One undo step: at `at`, removed bytes became inserted bytes. Both lie in the arena at
    // arenaAt (removed first); the record itself holds offsets only.
    enum class Kind { typing, eraseBack, eraseForward, other };
    struct Record {
        std::size_t at = 0;
        std::size_t removed = 0;
        std::size_t inserted = 0;
        std::size_t arenaAt = 0;
        std::size_t anchorBefore = 0, caretBefore = 0;
        std::size_t anchorAfter = 0, caretAfter = 0;
        Kind kind = Kind::other;
    };

    // Resets on a new text, and drops the history on an edit the model did not make.
    void follow() const;
    void resetCounts() const;
    [[nodiscard]] std::size_t clampToCharacter(std::size_t offset) const;
    void endGroup() { groupOpen = false; }
    // Drops the redo steps (a new edit ends them) and wipes their bytes.
    void dropRedo();
    void dropOldest();
    // Appends utf8 to the arena with invalid sequences as U+FFFD, zero bytes left out and, when
    // convertBreaks, every line break as the text's own. Returns the bytes appended (countOnly:
    // the bytes it would append, appending nothing).
    std::size_t appendClean(std::string_view utf8, bool convertBreaks, bool countOnly);
    // The one path of every edit: [at, at + count) becomes the arena's last `inserted` bytes.
    // Records it (or grows the open group of kind), moves the caret after it.
    Edit apply(std::size_t at, std::size_t count, std::size_t inserted, Kind kind, bool joinGroup);
    Edit replaceRange(std::size_t at, std::size_t count, std::string_view utf8, Kind kind, bool convertBreaks);
    Edit erase(std::size_t from, std::size_t to, Kind kind);
    [[nodiscard]] std::size_t wordsIn(std::size_t begin, std::size_t end) const;
    // Word starts (a word character after a non-word one) among the characters in [begin, end)
    // and the one at end: the only ones an edit of those bytes can make or unmake.
    [[nodiscard]] std::size_t wordStartsAround(std::size_t begin, std::size_t end) const;
    // Characters in [begin, end), both character starts.
    [[nodiscard]] std::size_t charactersBetween(std::size_t begin, std::size_t end) const;
    // The buffer's replace with the word count kept.
    bool replaceCounted(std::size_t at, std::size_t count, std::string_view with);
    // The match of needle starting at offset, its end in end.
    [[nodiscard]] bool matchAt(std::string_view needle, FindOptions options, std::size_t offset, std::size_t& end) const;
    void forEachMatch(std::string_view needle, FindOptions options, std::size_t from, bool overlapping,
                      const std::function<bool(Range)>& visit) const;

    TextBuffer& buffer;
    bool readOnlyText = false;
    // Follow state, brought up to date by const queries too.
    mutable std::uint64_t seenRevision = 0;
    mutable std::uint64_t seenChanges = 0;
    mutable std::size_t caretAt = 0;
    mutable std::size_t anchorAt = 0;
    mutable std::size_t wordCount = 0;
    mutable std::vector<Record> records;
    mutable std::size_t done = 0;  // records[0, done) can be undone, [done, size) redone
    mutable SecretBytes arena;
    mutable bool groupOpen = false;
    // Column and selection counts, remembered for the text and places they were counted at.
    mutable std::uint64_t columnFor = ~std::uint64_t{0};
    mutable std::size_t columnLine = 0, columnCaret = 0, columnValue = 1;
    mutable std::uint64_t selectedFor = ~std::uint64_t{0};
    mutable std::size_t selectedBegin = 0, selectedEnd = 0, selectedValue = 0;
};
