/*
 * Breaks each line of a TextBuffer into visual rows by adding up glyph widths, and converts
 * between byte offsets, rows and x positions. Three stores work together: a row count per line, a
 * tree of sums over those counts, and a cache of break offsets for lines wrapped for real. sync()
 * brings them in step with the buffer's change counter, either from scratch or by patching the
 * edited lines, and position queries run it before they read anything. The query then asks
 * wrapped() for its line, which replaces an estimated count with the exact one and corrects the
 * tree. Estimates can therefore change while rows are being walked.
 */
#include "documents/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "documents/Utf8Step.h"

namespace {

// Lines an edit brings in that are wrapped at once; a larger paste is estimated, and wrapped
// as it comes into view.
constexpr std::size_t wrapAtOnce = 64;

bool isSpace(char32_t c) { return c == ' ' || c == '\t'; }

bool beforeRow(const TextLayout::Place& a, const TextLayout::Place& b) {
    return a.line < b.line || (a.line == b.line && a.row < b.row);
}

}  // namespace

float TextLayout::advanceAt(const TextMetrics& metrics, char32_t codePoint, float x) {
    if (codePoint == '\t') {
        // With spaces 5 wide a stop is 20, so a tab at x 27 takes 20 - 7 = 13, and one exactly on
        // a stop takes a full 20. A space without width would make fmod divide by zero, hence the
        // test.
        const float stop = metrics.advance(' ') * tabSpaces;
        return stop > 0.f ? stop - std::fmod(x, stop) : 0.f;
    }
    return codePoint < 0x20 ? 0.f : metrics.advance(codePoint);
}

TextLayout::TextLayout(const TextBuffer& text, const TextMetrics& metrics_) : buffer(text), metrics(metrics_) {}

// Never below one pixel, so estimate() has a divisor even before a width was set.
float TextLayout::effectiveWidth() const { return std::max(width, 1.f); }

void TextLayout::setWrap(bool on, float newWidth) {
    // With wrap on, a width change under half a pixel does not start the layout over. Before the
    // first sync() there is nothing to redo: the all-ones seenChanges makes that call lay out the
    // text with the settings of the moment.
    const bool changed = on != wrapOn || (on && std::fabs(newWidth - width) >= 0.5f);
    wrapOn = on;
    width = newWidth;
    if (changed && seenChanges != ~std::uint64_t{0}) restart();
}

void TextLayout::metricsChanged() {
    if (seenChanges != ~std::uint64_t{0}) restart();
}

std::uint32_t TextLayout::estimate(std::size_t line) const {
    if (!wrapOn) return 1;
    // 200 bytes with an 'n' 8 wide in a width of 500 give 1600 / 500 = 3.2, so 4 rows. Bytes are
    // counted, not characters, so text with multi-byte characters is estimated high. The upper
    // clamp keeps the number clear of exactBit.
    const std::size_t bytes = buffer.lineEnd(line) - buffer.lineBegin(line);
    const float average = std::max(metrics.advance('n'), 0.f);
    const float rows = std::ceil(static_cast<float>(bytes) * average / effectiveWidth());
    return static_cast<std::uint32_t>(std::clamp(rows, 1.f, 1e6f));
}

void TextLayout::restart() {
    // Must be set before rowsOf() below, which calls sync() and would otherwise come back here
    // without end.
    seenChanges = buffer.changes();
    cache.clear();
    const std::size_t lines = buffer.lineCount();
    counts.assign(lines, 0);
    for (std::size_t line = 0; line < lines; ++line) counts[line] = estimate(line);
    rebuildTree();
    if (topRow.line >= lines) topRow = {lines - 1, 0};
    topRow.row = std::min(topRow.row, rowsOf(topRow.line) - 1);
}

void TextLayout::rebuildTree() {
    const std::size_t n = counts.size();
    tree.assign(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        tree[i] += counts[i - 1] & ~exactBit;
        // i & (~i + 1) is the lowest set bit of i. Each node hands its finished sum to its parent,
        // so the whole tree is built in one pass. Node i sums the counts of as many lines as that
        // bit says, ending with line i - 1.
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= n) tree[parent] += tree[i];
    }
}

void TextLayout::setCount(std::size_t line, std::uint32_t rows, bool exact) {
    const std::uint32_t old = counts[line] & ~exactBit;
    counts[line] = rows | (exact ? exactBit : 0u);
    if (rows == old) return;
    // A shrinking count adds a huge unsigned number: from 3 rows to 1 it adds 2^32 - 2, and the
    // overflow leaves each sum 2 lower, as wanted.
    for (std::size_t i = line + 1; i < tree.size(); i += i & (~i + 1)) tree[i] += rows - old;  // wraps as unsigned
}

void TextLayout::sync() {
    if (seenChanges == ~std::uint64_t{0}) {
        restart();
        return;
    }
    if (buffer.changes() == seenChanges) return;
    TextBuffer::LineChange change;
    if (!buffer.changedSince(seenChanges, change)) {
        // A new text (or more edits than the log keeps): everything again, from the top.
        topRow = {};
        restart();
        return;
    }
    // Taken over before the calls to wrapped() and rowsOf() below, since rowsOf() syncs again and
    // has to find nothing left to do.
    seenChanges = buffer.changes();
    const std::size_t first = change.first;
    const auto at = counts.begin() + static_cast<std::ptrdiff_t>(first);
    if (change.now >= change.then) {
        counts.insert(at + static_cast<std::ptrdiff_t>(change.then), change.now - change.then, 0u);
    } else {
        counts.erase(at + static_cast<std::ptrdiff_t>(change.now), at + static_cast<std::ptrdiff_t>(change.then));
    }
    for (std::size_t line = first; line < first + change.now; ++line) counts[line] = estimate(line);

    // Cached breaks: the replaced lines go, the later ones move with their text.
    std::map<std::size_t, Breaks> kept;
    // Breaks count from their line's start, so a line that only moved keeps them unchanged under a
    // new key.
    for (auto& [line, breaks] : cache) {
        if (line < first) kept.emplace(line, std::move(breaks));
        if (line >= first + change.then) kept.emplace(line - change.then + change.now, std::move(breaks));
    }
    cache.swap(kept);
    // The tree still has the old number of lines here, so it must be rebuilt before wrapped() can
    // correct it through setCount().
    rebuildTree();
    if (change.now <= wrapAtOnce) {
        for (std::size_t line = first; line < first + change.now; ++line) static_cast<void>(wrapped(line));
    }

    // A top row below the edit keeps its row and takes its line's new number. One inside the edit
    // stays as near as the new lines allow; one above needs nothing.
    if (topRow.line >= first + change.then) {
        topRow.line = topRow.line - change.then + change.now;
    } else if (topRow.line >= first) {
        topRow.line = std::min(topRow.line, first + change.now - 1);
        topRow.row = std::min(topRow.row, rowsOf(topRow.line) - 1);
    }
}

void TextLayout::wrapLine(std::size_t line, Breaks& into) const {
    into.clear();
    if (!wrapOn) return;
    const char* text = buffer.data();
    const std::size_t begin = buffer.lineBegin(line);
    const std::size_t end = buffer.lineEnd(line);
    const float limit = effectiveWidth();
    // With glyphs 10 wide and a limit of 50, "aaa bbbb" reaches x 40 after the space, noted as a
    // break at byte 4. The second b would end at 60, so a row starts at byte 4 and x falls to 50 -
    // 40 = 10, the width of the b already carried down.
    float x = 0.f;
    std::size_t rowStart = begin;
    // After the last run of spaces in this row: where a break is made, and the row's width there.
    std::size_t breakAt = 0;
    float xAtBreak = 0.f;
    bool canBreak = false;
    for (std::size_t i = begin; i < end;) {
        const Utf8Step step = utf8Step(text + i, end - i);
        if (isSpace(step.codePoint)) {
            // Spaces may hang past the row's end; the row breaks after them.
            x += advanceAt(metrics, step.codePoint, x);
            i += step.length;
            breakAt = i;
            xAtBreak = x;
            canBreak = true;
            continue;
        }
        // This stays right when x changes below: tabs took the branch above, and the width of
        // other characters does not depend on x.
        const float advance = advanceAt(metrics, step.codePoint, x);
        if (x + advance > limit && i > rowStart) {
            if (canBreak && breakAt > rowStart) {
                into.push_back(static_cast<std::uint32_t>(breakAt - begin));
                rowStart = breakAt;
                x -= xAtBreak;
            }
            canBreak = false;
            // A word longer than a row is broken where it must be.
            if (x + advance > limit && i > rowStart) {
                into.push_back(static_cast<std::uint32_t>(i - begin));
                rowStart = i;
                x = 0.f;
            }
        }
        x += advance;
        i += step.length;
    }
}

const TextLayout::Breaks& TextLayout::wrapped(std::size_t line) {
    const auto found = cache.find(line);
    // A hit needs both the cached breaks and an exact count. The cache is emptied as a whole when
    // full, so the returned reference holds only until the next call that may wrap a line.
    // Wrapping a dropped line again finds the same count and leaves the tree alone.
    if (found != cache.end() && (counts[line] & exactBit) != 0) return found->second;
    if (cache.size() >= cacheLines) cache.clear();
    Breaks& breaks = cache[line];
    wrapLine(line, breaks);
    setCount(line, static_cast<std::uint32_t>(breaks.size() + 1), true);
    return breaks;
}

std::size_t TextLayout::rowsOf(std::size_t line) {
    sync();
    if (line >= counts.size()) return 1;
    return wrapped(line).size() + 1;
}

TextLayout::Row TextLayout::row(Place place) {
    sync();
    const std::size_t line = std::min(place.line, buffer.lineCount() - 1);
    const Breaks& breaks = wrapped(line);
    const std::size_t r = std::min(place.row, breaks.size());
    const std::size_t begin = buffer.lineBegin(line);
    Row result;
    // Row r starts at break r - 1 and ends at break r; the first and last rows take the line's own
    // ends.
    result.begin = r == 0 ? begin : begin + breaks[r - 1];
    result.end = r < breaks.size() ? begin + breaks[r] : buffer.lineEnd(line);
    return result;
}

TextLayout::Place TextLayout::placeOf(std::size_t offset) {
    sync();
    offset = std::min(offset, buffer.size());
    const std::size_t line = buffer.lineOf(offset);
    // An offset inside a line break (between "\r" and "\n") is on the line's last row.
    const std::size_t within = std::min(offset, buffer.lineEnd(line)) - buffer.lineBegin(line);
    const Breaks& breaks = wrapped(line);
    // Counts the breaks at or before the offset: with breaks 10 and 25, byte 9 is on row 0 and
    // byte 10 on row 1.
    const auto after = std::upper_bound(breaks.begin(), breaks.end(), static_cast<std::uint32_t>(within));
    return {line, static_cast<std::size_t>(after - breaks.begin())};
}

float TextLayout::xOf(std::size_t offset) {
    const Row r = row(placeOf(offset));
    const char* text = buffer.data();
    // Widths add up from the row's left edge as in wrapLine(), so tab stops fall where the
    // wrapping put them.
    float x = 0.f;
    const std::size_t to = std::min(offset, r.end);
    for (std::size_t i = r.begin; i < to;) {
        const Utf8Step step = utf8Step(text + i, r.end - i);
        x += advanceAt(metrics, step.codePoint, x);
        i += step.length;
    }
    return x;
}

std::size_t TextLayout::offsetAt(Place place, float x) {
    sync();
    const Row r = row(place);
    const char* text = buffer.data();
    float left = 0.f;
    std::size_t last = r.begin;
    for (std::size_t i = r.begin; i < r.end;) {
        const Utf8Step step = utf8Step(text + i, r.end - i);
        const float advance = advanceAt(metrics, step.codePoint, left);
        // The middle of a glyph decides. For one 10 wide at 20, x 24 gives the offset before it
        // and x 25 moves on past it.
        if (x < left + advance / 2.f) return i;
        left += advance;
        last = i;
        i += step.length;
    }
    const std::size_t line = std::min(place.line, buffer.lineCount() - 1);
    const bool lastRow = r.end == buffer.lineEnd(line);
    // On a wrapped row r.end already belongs to the next row in placeOf(), so the start of the
    // last character is given instead.
    return lastRow || r.end == r.begin ? r.end : last;
}

TextLayout::Place TextLayout::stepRows(Place place, std::ptrdiff_t rows) {
    sync();
    const std::size_t lines = buffer.lineCount();
    place.line = std::min(place.line, lines - 1);
    place.row = std::min(place.row, rowsOf(place.line) - 1);
    if (rows > 0) {
        auto left = static_cast<std::size_t>(rows);
        for (;;) {
            const std::size_t count = rowsOf(place.line);
            if (place.row + left < count) {
                place.row += left;
                return place;
            }
            if (place.line + 1 >= lines) {
                place.row = count - 1;
                return place;
            }
            // Leaving a line uses up its remaining rows plus the step onto the next: from row 1 of
            // 3 with 4 to go, 2 are left at row 0 of the next line.
            left -= count - place.row;
            ++place.line;
            place.row = 0;
        }
    }
    auto left = static_cast<std::size_t>(-rows);
    for (;;) {
        if (place.row >= left) {
            place.row -= left;
            return place;
        }
        if (place.line == 0) {
            place.row = 0;
            return place;
        }
        // Here left is greater than place.row, so the subtraction cannot go below zero. Zero rows
        // return at the first test.
        left -= place.row + 1;
        --place.line;
        place.row = rowsOf(place.line) - 1;
    }
}

std::size_t TextLayout::rowHome(std::size_t offset) { return row(placeOf(offset)).begin; }

std::size_t TextLayout::rowEnd(std::size_t offset) {
    const Place place = placeOf(offset);
    // An x beyond any real row passes every glyph's middle, so offsetAt() answers with its
    // end-of-row rule.
    return offsetAt(place, 1e30f);
}

std::size_t TextLayout::verticalMove(std::size_t offset, std::ptrdiff_t rows, float wantedX) {
    const Place from = placeOf(offset);
    const Place to = stepRows(from, rows);
    // A page move cut short by the edge still lands on the edge row at wantedX; only one that
    // starts on that row goes to the very start or end.
    if (to == from) return rows < 0 ? 0 : buffer.size();
    return offsetAt(to, wantedX);
}

void TextLayout::setTop(Place place) {
    sync();
    place.line = std::min(place.line, buffer.lineCount() - 1);
    place.row = std::min(place.row, rowsOf(place.line) - 1);
    topRow = place;
}

std::size_t TextLayout::rowIndex(Place place) {
    sync();
    std::size_t rows = 0;
    // Dropping the lowest set bit each time visits the few nodes that together cover the lines
    // before place.
    for (std::size_t i = std::min(place.line, counts.size()); i > 0; i -= i & (~i + 1)) rows += tree[i];
    return rows + place.row;
}

std::size_t TextLayout::totalRows() { return rowIndex({counts.size(), 0}); }

TextLayout::Place TextLayout::placeAtIndex(std::size_t index) {
    sync();
    // The last line whose rows before it are at most index.
    std::size_t line = 0;
    std::size_t rest = index;
    // Walks down the tree from the largest power of two that fits. With row counts 1, 3, 2 and
    // index 2, the node for two lines holds 4, too many; the node for one holds 1, so line is 1
    // and rest 1: the second row of the second line.
    std::size_t stride = 1;
    while (stride * 2 < tree.size()) stride *= 2;
    for (; stride > 0; stride /= 2) {
        const std::size_t next = line + stride;
        if (next < tree.size() && tree[next] <= rest) {
            line = next;
            rest -= tree[next];
        }
    }
    // line is now how many whole lines lie before the row.
    if (line >= counts.size()) return {counts.size() - 1, rowsOf(counts.size() - 1) - 1};
    // rowsOf() may wrap the line now and find fewer rows than estimated, so the row is held to the
    // real count.
    return {line, std::min(rest, rowsOf(line) - 1)};
}

void TextLayout::reveal(std::size_t offset, std::size_t visibleRows) {
    sync();
    const Place at = placeOf(offset);
    if (beforeRow(at, topRow)) {
        topRow = at;
        return;
    }
    // With 10 visible rows, the lowest top that still shows the offset lies 9 rows above it. A top
    // between that row and the offset's own stays put.
    const std::size_t span = std::max<std::size_t>(visibleRows, 1) - 1;
    const Place lowestTop = stepRows(at, -static_cast<std::ptrdiff_t>(span));
    if (beforeRow(topRow, lowestTop)) topRow = lowestTop;
}

std::size_t TextLayout::laidOutLines() const {
    // Exact marks outlive the cache, so a line whose breaks were dropped still counts here.
    return static_cast<std::size_t>(
        std::count_if(counts.begin(), counts.end(), [](std::uint32_t c) { return (c & exactBit) != 0; }));
}

std::size_t TextLayout::bytesKept() const {
    std::size_t bytes = sizeof(*this) + counts.capacity() * sizeof(std::uint32_t) + tree.capacity() * sizeof(std::uint32_t);
    for (const auto& entry : cache) bytes += 48 + entry.second.capacity() * sizeof(std::uint32_t);
    return bytes;
}
