#pragma once
// The one copy of a text the vault edits: UTF-8 bytes in secret memory, reserved whole up front
// so an edit moves bytes in place and never leaves a copy behind in freed pages, with the index
// of where each line begins. The editor's document is one (EditorBuffer); the find and replace
// fields are small ones.
//
// Lines end after each '\n'; a "\r\n" pair ends one line too (lineEnd stops before both). The
// text never holds a zero byte: assign keeps what comes before the first one, replace refuses
// bytes that hold one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SecretBytes.h"

class TextBuffer {
public:
    // limit: the longest text in bytes; its room and the terminator are reserved at once.
    explicit TextBuffer(std::size_t limit);

    [[nodiscard]] std::size_t limit() const { return most; }
    [[nodiscard]] std::size_t size() const { return length; }
    // The bytes data() points to: the limit and the terminator, all zero past the text.
    [[nodiscard]] std::size_t reserved() const { return most + 1; }
    [[nodiscard]] bool empty() const { return length == 0; }
    // The text, with a zero byte after it; the whole reserved room after the text is zero too.
    [[nodiscard]] const char* data() const { return bytes.data(); }
    [[nodiscard]] std::string_view view() const { return std::string_view(bytes.data(), length); }
    // A copy, for tests and checks that compare texts.
    [[nodiscard]] std::string text() const { return std::string(view()); }

    // Replaces the whole text with what comes before text's first zero byte. Refuses, leaving
    // everything untouched, when that is longer than the limit. A new text: revision() counts it.
    [[nodiscard]] bool assign(std::string_view text);
    // Overwrites every reserved byte and empties the text; a new text too.
    void wipe();
    // The one edit: count bytes at at become with. Refuses (false, nothing changed) when at or
    // count reach past the text, with holds a zero byte, or the result would pass the limit.
    // Bytes moved out of use are overwritten. Not a new text: changes() counts it.
    [[nodiscard]] bool replace(std::size_t at, std::size_t count, std::string_view with);

    // Counts the texts assign and wipe have put in, so a follower can tell a new text from edits.
    [[nodiscard]] std::uint64_t revision() const { return assignments; }
    // Counts every change of the text: assignments, wipes and edits.
    [[nodiscard]] std::uint64_t changes() const { return changeCount; }

    // The line index: always at least one line (an empty text is one empty line).
    [[nodiscard]] std::size_t lineCount() const { return starts.size(); }
    // Where line begins; lineBegin(lineCount()) is size().
    [[nodiscard]] std::size_t lineBegin(std::size_t line) const {
        return line < starts.size() ? starts[line] : length;
    }
    // Where line's text ends: before its "\n" or "\r\n", or at the end of the text.
    [[nodiscard]] std::size_t lineEnd(std::size_t line) const;
    // The line holding offset (an offset at a line's start is in that line; size() is in the last).
    [[nodiscard]] std::size_t lineOf(std::size_t offset) const;

    // Lines replaced since a follower last looked: the first, how many there were then and how
    // many stand in their place now. Lines before first are as they were; those after are the
    // old ones, shifted by now - then.
    struct LineChange {
        std::size_t first = 0;
        std::size_t then = 0;
        std::size_t now = 0;
    };
    // The lines changed since changes() read seen, merged into one span. False when the text
    // was assigned or wiped since, or the log no longer reaches back that far: the follower
    // starts over with every line.
    [[nodiscard]] bool changedSince(std::uint64_t seen, LineChange& change) const;

private:
    void indexAll();
    void log(const LineChange& change);

    std::size_t most;
    SecretBytes bytes;
    std::size_t length = 0;
    std::vector<std::size_t> starts{0};
    std::uint64_t assignments = 0;
    std::uint64_t changeCount = 0;
    // The changes() count of the last assignment: edits before it can't be followed.
    std::uint64_t assignedAt = 0;
    // The last edits, oldest first; edit number changeCount - log.size() + 1 comes first.
    static constexpr std::size_t logLength = 64;
    std::vector<LineChange> recent;
};

// The editor's document: 999,998 bytes of text at most, as the text field always allowed.
class EditorBuffer : public TextBuffer {
public:
    // The most bytes the text holds with its terminator.
    static constexpr std::size_t capacity = 999999;
    static constexpr std::size_t textLimit = capacity - 1;

    EditorBuffer() : TextBuffer(textLimit) {}
};
