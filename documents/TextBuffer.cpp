/*
 * Holds the editor's text in one block of fixed size, together with the offset at which each line
 * starts. assign and wipe set the whole text and rebuild that index, while replace edits a range
 * and adjusts only the line starts it affects. Every change raises a counter, and edits are also
 * logged as line ranges, so that a caller who remembers a count can ask changedSince which lines
 * differ. Bytes the text no longer covers are wiped at once.
 */
#include "documents/TextBuffer.h"

#include <algorithm>
#include <cstring>

#include "platform/SecureMemory.h"

namespace {

std::size_t breaksIn(std::string_view text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

TextBuffer::TextBuffer(std::size_t limit) : most(limit) {
    // The room is sized once; later edits move bytes within it, so no outgrown copy of the text is
    // left elsewhere in memory.
    bytes.resize(limit + 1);
    recent.reserve(logLength);
}

std::size_t TextBuffer::lineEnd(std::size_t line) const {
    if (line + 1 >= starts.size()) return length;
    std::size_t end = starts[line + 1] - 1;  // the '\n'
    if (end > starts[line] && bytes.data()[end - 1] == '\r') --end;
    return end;
}

std::size_t TextBuffer::lineOf(std::size_t offset) const {
    // The last line whose start is at or before offset.
    const auto after = std::upper_bound(starts.begin(), starts.end(), offset);
    return static_cast<std::size_t>(after - starts.begin()) - 1;
}

void TextBuffer::indexAll() {
    starts.assign(1, 0);
    const char* const text = bytes.data();
    const char* const end = text + length;
    for (const char* at = text; at < end;) {
        const auto* lineBreak = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        if (lineBreak == nullptr) break;
        starts.push_back(static_cast<std::size_t>(lineBreak - text) + 1);
        at = lineBreak + 1;
    }
}

bool TextBuffer::assign(std::string_view text) {
    const std::size_t shown = std::min(text.find('\0'), text.size());
    if (shown > most) return false;
    char* room = bytes.data();
    std::memmove(room, text.data(), shown);
    // Nothing of an earlier, longer text stays behind the new one.
    if (length > shown) SecureMemory::wipe(room + shown, length - shown);
    length = shown;
    indexAll();
    ++assignments;
    // Earlier changes can't be told as line ranges across a whole new text, so changedSince
    // refuses any count from before this one.
    assignedAt = ++changeCount;
    recent.clear();
    return true;
}

void TextBuffer::wipe() {
    SecureMemory::wipe(bytes.data(), most + 1);
    length = 0;
    starts.assign(1, 0);
    ++assignments;
    assignedAt = ++changeCount;
    recent.clear();
}

bool TextBuffer::replace(std::size_t at, std::size_t count, std::string_view with) {
    // Comparing with length - at instead of adding at and count keeps a huge count from
    // overflowing past the check.
    if (at > length || count > length - at) return false;
    if (with.find('\0') != std::string_view::npos) return false;
    if (length - count + with.size() > most) return false;

    const std::size_t firstLine = lineOf(at);
    const std::size_t lastLine = lineOf(at + count);
    const std::size_t removedBreaks = lastLine - firstLine;
    const std::size_t addedBreaks = breaksIn(with);

    char* room = bytes.data();
    const std::size_t tail = length - at - count;
    // The tail must move before the new bytes go in, or a longer text would overwrite it. The view
    // in with must not point into this buffer, as this move can change what it sees.
    std::memmove(room + at + with.size(), room + at + count, tail);
    if (!with.empty()) std::memcpy(room + at, with.data(), with.size());  // an empty view may have no bytes at all
    const std::size_t newLength = length - count + with.size();
    // What the text no longer reaches is overwritten: nothing of it stays in the room.
    if (newLength < length) SecureMemory::wipe(room + newLength, length - newLength);
    length = newLength;

    // The line starts inside the replaced bytes go, those of the new bytes come, the later ones shift.
    const auto firstGone = starts.begin() + static_cast<std::ptrdiff_t>(firstLine + 1);
    const auto lastGone = firstGone + static_cast<std::ptrdiff_t>(removedBreaks);
    const std::size_t later = static_cast<std::size_t>(lastGone - starts.begin());
    std::vector<std::size_t> added;
    added.reserve(addedBreaks);
    for (std::size_t i = 0; i < with.size(); ++i) {
        if (with[i] == '\n') added.push_back(at + i + 1);
    }
    // Counted now and used from the end below, because the erase or insert shifts the positions of
    // the later starts.
    const std::size_t keptAfter = starts.size() - later;
    if (addedBreaks <= removedBreaks) {
        std::copy(added.begin(), added.end(), firstGone);
        starts.erase(firstGone + static_cast<std::ptrdiff_t>(addedBreaks), lastGone);
    } else {
        std::copy(added.begin(), added.begin() + static_cast<std::ptrdiff_t>(removedBreaks), firstGone);
        starts.insert(lastGone, added.begin() + static_cast<std::ptrdiff_t>(removedBreaks), added.end());
    }
    // Each later start lies beyond at + count, so subtracting first can't go below zero.
    for (std::size_t i = starts.size() - keptAfter; i < starts.size(); ++i) starts[i] = starts[i] - count + with.size();

    ++changeCount;
    // A line count is one more than its breaks, as an edit without any break still changes the
    // line it is in.
    log({firstLine, removedBreaks + 1, addedBreaks + 1});
    return true;
}

void TextBuffer::log(const LineChange& change) {
    if (recent.size() == logLength) recent.erase(recent.begin());
    recent.push_back(change);
}

bool TextBuffer::changedSince(std::uint64_t seen, LineChange& change) const {
    if (seen == changeCount) {
        change = {};
        return true;
    }
    // False means the answer is unknown: the text was set anew since, or the log has dropped some
    // of the edits. The caller must then take every line as changed.
    if (seen < assignedAt || seen > changeCount || changeCount - seen > recent.size()) return false;
    const std::size_t skip = recent.size() - static_cast<std::size_t>(changeCount - seen);
    LineChange merged = recent[skip];
    for (std::size_t i = skip + 1; i < recent.size(); ++i) {
        const LineChange& next = recent[i];
        // In the lines as they stood after merged, next replaced [next.first, next.first + next.then).
        const std::size_t low = std::min(merged.first, next.first);
        const std::size_t highBetween = std::max(merged.first + merged.now, next.first + next.then);
        // Both ends are carried back to the oldest and on to the newest numbering. If {2, 1, 3} is
        // followed by {7, 2, 1}, the range ends at 9 in between, at 7 before and at 8 after,
        // giving {2, 5, 6}; untouched lines between the two edits are included.
        const std::size_t highThen = highBetween - merged.now + merged.then;
        const std::size_t highNow = highBetween - next.then + next.now;
        merged = {low, highThen - low, highNow - low};
    }
    change = merged;
    return true;
}
