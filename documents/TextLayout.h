#pragma once
// Where the editor's text stands on screen: the visual rows of each line of a TextBuffer, with
// soft wrap at word ends (a word longer than a row broken where it must) or one row per line,
// and the questions the widget asks of them: which offset lies under a point, where an offset
// is drawn, where Home, End, Up, Down and the Page keys go, and which row is at the top of the
// view. Pure: no window, no font; the glyph advances come through TextMetrics.
//
// Only what the view needs is laid out. A line's row count is estimated from its length until
// the line is wrapped for real (drawn, hit, stepped over); a tree of row counts keeps the scroll
// bar's arithmetic cheap over many thousand lines. An edit re-lays out only the lines it touched
// (TextBuffer::changedSince). Everything kept here is offsets and counts, never text.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "documents/TextBuffer.h"

// The font as the layout sees it. When what it answers changes (a zoom, a rebuilt font), the
// layout is told with metricsChanged().
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // Width of one code point; a byte that is not well-formed UTF-8 is measured as U+FFFD.
    [[nodiscard]] virtual float advance(char32_t codePoint) const = 0;
    [[nodiscard]] virtual float rowHeight() const = 0;
};

class TextLayout {
public:
    // A tab reaches the next multiple of this many spaces' width.
    static constexpr int tabSpaces = 4;

    // Width of codePoint drawn at x in a row: a tab reaches the next tab stop, other control
    // characters take no room.
    [[nodiscard]] static float advanceAt(const TextMetrics& metrics, char32_t codePoint, float x);

    // The text and metrics must outlive the layout.
    TextLayout(const TextBuffer& text, const TextMetrics& metrics);

    // Soft wrap at width pixels, or one row per line. A change lays everything out again.
    void setWrap(bool on, float width);
    [[nodiscard]] bool wraps() const { return wrapOn; }
    [[nodiscard]] float wrapWidth() const { return width; }
    // The metrics answer differently now: every line is laid out again.
    void metricsChanged();
    // Follows the text's edits since the last call: only the lines they touched are laid out
    // again; a new text starts over. Every query below calls it first.
    void sync();

    // A visual row: line, and which row of that line.
    struct Place {
        std::size_t line = 0;
        std::size_t row = 0;
        friend bool operator==(const Place& a, const Place& b) { return a.line == b.line && a.row == b.row; }
        friend bool operator!=(const Place& a, const Place& b) { return !(a == b); }
    };
    // Bytes of one row: [begin, end). end is the next row's begin, or the line's end (before its
    // line break) on its last row.
    struct Row {
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    // Rows of a line, laid out now if they were only estimated.
    [[nodiscard]] std::size_t rowsOf(std::size_t line);
    [[nodiscard]] Row row(Place place);
    // The row holding offset: an offset where a wrapped row ends is the next row's start.
    [[nodiscard]] Place placeOf(std::size_t offset);
    // Distance from the row's left edge to where offset is drawn, tabs included.
    [[nodiscard]] float xOf(std::size_t offset);
    // The character boundary in the row nearest to x; past the row's end, its end as End gives it.
    [[nodiscard]] std::size_t offsetAt(Place place, float x);
    // The row count rows after (or before, negative) place, stopping at the first and last rows.
    [[nodiscard]] Place stepRows(Place place, std::ptrdiff_t rows);

    // Visual-row moves. Home and End of the row holding offset: End of a wrapped row stops before
    // its last character (the space the row was broken after, typically), so the caret stays on it.
    [[nodiscard]] std::size_t rowHome(std::size_t offset);
    [[nodiscard]] std::size_t rowEnd(std::size_t offset);
    // Up and Down by rows (Page keys: a screenful), keeping wantedX; from the first row up goes to
    // the text's start, from the last row down to its end.
    [[nodiscard]] std::size_t verticalMove(std::size_t offset, std::ptrdiff_t rows, float wantedX);

    // ---- The view's top row, kept across edits: edits above it move it with its text.
    [[nodiscard]] Place top() { sync(); return topRow; }
    void setTop(Place place);
    // Rows before place, all lines above counted (estimated where not laid out yet).
    [[nodiscard]] std::size_t rowIndex(Place place);
    // The row with index rows before it (the last row past the end).
    [[nodiscard]] Place placeAtIndex(std::size_t index);
    // Every row of the text, estimated where not laid out yet.
    [[nodiscard]] std::size_t totalRows();
    // Scrolls the fewest rows that bring offset's row into a view of visibleRows rows.
    void reveal(std::size_t offset, std::size_t visibleRows);

    // Lines laid out for real (not estimated), for tests and benchmarks.
    [[nodiscard]] std::size_t laidOutLines() const;
    // Bytes the layout keeps, for the memory benchmark.
    [[nodiscard]] std::size_t bytesKept() const;

private:
    using Breaks = std::vector<std::uint32_t>;  // starts of rows after the first, from the line's start
    const Breaks& wrapped(std::size_t line);
    void wrapLine(std::size_t line, Breaks& into) const;
    [[nodiscard]] std::uint32_t estimate(std::size_t line) const;
    void setCount(std::size_t line, std::uint32_t rows, bool exact);
    void rebuildTree();
    void restart();
    [[nodiscard]] float effectiveWidth() const;

    const TextBuffer& buffer;
    const TextMetrics& metrics;
    bool wrapOn = true;
    float width = 0.f;
    std::uint64_t seenChanges = ~std::uint64_t{0};

    // Per line: its row count, with exactBit set once it was laid out rather than estimated.
    static constexpr std::uint32_t exactBit = 0x80000000u;
    std::vector<std::uint32_t> counts;
    // Fenwick tree over the row counts.
    std::vector<std::uint32_t> tree;
    // Row breaks of recently wrapped lines; emptied when it grows past cacheLines.
    static constexpr std::size_t cacheLines = 512;
    std::map<std::size_t, Breaks> cache;
    Place topRow;
};
