/*
 * Puts a caret, a selection, undo history, search and counts on top of a TextBuffer. Most calls
 * begin with follow(), which notices changes made by others and drops the history they invalidate.
 * An edit checks the limits, writes its bytes into one arena, and changes the buffer through
 * replaceCounted(), which also updates the word count and marks the change as the model's own.
 * Each record owns a stretch of the arena, removed bytes first and inserted bytes after them, in
 * the same order as the records. Records before done can be undone, those from done on redone, so
 * a new step must cut off the latter before it appends.
 */
#include "documents/TextModel.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/Utf8.h"

namespace {

// One past the last Unicode code point, so an invalid byte never equals a real character and in a
// search matches only the same byte.
constexpr char32_t notACharacter = 0x110000;  // an invalid byte's code point is this plus the byte
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Well-formed sequences are those of the one rule (platform/Utf8.h).
using Utf8::sequenceAt;

// The code point at s[i] (an invalid byte as notACharacter + byte) and the bytes it takes.
std::size_t codePointAt(std::string_view s, std::size_t i, char32_t& codePoint) {
    // Falling back to one byte for an ill-formed sequence means loops over the text always move
    // on. i must lie inside s.
    const std::size_t length = sequenceAt(s, i, codePoint);
    if (length > 0) return length;
    codePoint = notACharacter + static_cast<unsigned char>(s[i]);
    return 1;
}

// ASCII word bytes, looked up rather than decoded: the whole-text count runs over every byte.
constexpr std::array<bool, 128> asciiWordTable() {
    std::array<bool, 128> table{};
    for (int c = 0; c < 128; ++c) {
        table[c] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    }
    return table;
}
// Index it only with values below 0x80.
constexpr std::array<bool, 128> asciiWord = asciiWordTable();

bool isSpace(char32_t c) { return c == ' ' || c == '\t'; }
bool isBreak(char32_t c) { return c == '\n' || c == '\r'; }

}  // namespace

bool TextModel::isWordCharacter(char32_t c) {
    // Beyond ASCII the test works by exclusion: what no range below rules out counts as part of a
    // word. A run of Chinese characters without punctuation is therefore one word.
    if (c < 0x80) return asciiWord[c];
    if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA;  // C1 controls, Latin-1 signs; ª µ º are letters
    if (c == 0xD7 || c == 0xF7) return false;                   // × ÷
    if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, symbols, arrows, box drawing, shapes
    if (c >= 0x2E00 && c <= 0x2E7F) return false;
    if (c >= 0x3000 && c <= 0x303F) return false;  // CJK punctuation
    if (c >= 0xFE00 && c <= 0xFE4F) return false;  // variation selectors, vertical and CJK compatibility forms
    if (c >= 0xFF00 && c <= 0xFF0F) return false;  // fullwidth punctuation
    // The gap after the range before leaves U+FF10 to U+FF19, the fullwidth digits, as word
    // characters; the gaps further on do the same for the fullwidth letters.
    if (c >= 0xFF1A && c <= 0xFF20) return false;
    if (c >= 0xFF3B && c <= 0xFF40) return false;
    if (c >= 0xFF5B && c <= 0xFF65) return false;
    if (c == 0xFEFF || (c >= 0xFFF0 && c <= 0xFFFF)) return false;
    if (c >= 0x1F000 && c <= 0x1FAFF) return false;  // emoji and pictographs
    if (c >= 0xE0000) return false;                   // tags, private use planes, invalid bytes
    return true;
}

char32_t TextModel::foldCase(char32_t c) {
    // Maps one code point to one code point, so nothing expands: U+00DF stays as it is rather than
    // becoming "ss". Characters outside the ranges handled here come back unchanged and match only
    // themselves.
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c < 0x100) return c;
    if (c <= 0x17F) {
        // Latin Extended-A: pairs, upper case first; the dotted and dotless i, kra, 'n and long s
        // stand alone, and Ÿ's small letter is in Latin-1.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (c == 0x178) return 0xFF;
        // Most pairs here have the capital on the even number, as U+0100 and U+0101. In these two
        // stretches it is on the odd one, as U+0139 and U+013A.
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddUpper) return (c & 1) ? c + 1 : c;
        return (c & 1) ? c : c + 1;
    }
    if (c >= 0x386 && c <= 0x3AB) {  // Greek
        if (c == 0x386) return 0x3AC;
        // The accented capitals lie at other distances from their small letters than the plain
        // alphabet's 32: U+0388 + 37 is U+03AD, and U+038E + 63 is U+03CD.
        if (c >= 0x388 && c <= 0x38A) return c + 37;
        if (c == 0x38C) return 0x3CC;
        if (c == 0x38E || c == 0x38F) return c + 63;
        if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
        return c;
    }
    // Capital sigma folds to U+03C3 as well, so all three forms match each other.
    if (c == 0x3C2) return 0x3C3;  // final sigma
    if (c >= 0x400 && c <= 0x52F) {  // Cyrillic
        if (c <= 0x40F) return c + 80;
        if (c <= 0x42F) return c + 32;
        if (c < 0x460) return c;
        // Capitals are even in these ranges, and odd from U+04C1 to U+04CE below. U+0482 to U+0489
        // fall through unchanged.
        if (c <= 0x481 || (c >= 0x48A && c <= 0x4BF) || c >= 0x4D0) return (c & 1) ? c : c + 1;
        if (c == 0x4C0) return 0x4CF;
        if (c >= 0x4C1 && c <= 0x4CE) return (c & 1) ? c + 1 : c;
        return c;
    }
    return c;
}

TextModel::TextModel(TextBuffer& text) : buffer(text) {
    // The complement differs from the revision whatever its value, so the first follow() sets
    // everything up, the word count included.
    seenRevision = ~buffer.revision();  // the first call takes the text as new
}

// ---- Following the buffer.

void TextModel::follow() const {
    // A new revision sends the caret to the start; a mere change keeps caret and anchor, moved to
    // a character start in the new text. Either way the history goes, since its offsets and bytes
    // describe a text that is no longer there. The model's own edits do not arrive here, because
    // replaceCounted() has already noted them.
    if (buffer.revision() != seenRevision) {
        seenRevision = buffer.revision();
        caretAt = anchorAt = 0;
    } else if (buffer.changes() != seenChanges) {
        // Someone else edited the text: the records no longer fit it.
        caretAt = clampToCharacter(caretAt);
        anchorAt = clampToCharacter(anchorAt);
    } else {
        return;
    }
    seenChanges = buffer.changes();
    records.clear();
    records.shrink_to_fit();
    done = 0;
    arena.wipe();
    groupOpen = false;
    resetCounts();
}

void TextModel::resetCounts() const {
    wordCount = wordsIn(0, buffer.size());
    // Marks both remembered counts as stale, so the next request counts in full.
    columnFor = selectedFor = ~std::uint64_t{0};
}

// ---- Characters.

std::size_t TextModel::characterStart(std::size_t offset) const {
    // A continuation byte belongs to a sequence starting at most three bytes earlier, and only if
    // that sequence reaches past offset. In the three bytes of U+20AC, offset 2 finds nothing
    // valid one byte back, then a length of 3 two bytes back, and gives the start. A stray
    // continuation byte is a character of its own.
    const std::string_view s = buffer.view();
    if (offset >= s.size()) return s.size();
    if (s[offset] == '\n' && offset > 0 && s[offset - 1] == '\r') return offset - 1;
    if (!continuation(static_cast<unsigned char>(s[offset]))) return offset;
    for (std::size_t back = 1; back <= 3 && back <= offset; ++back) {
        char32_t unused = 0;
        if (sequenceAt(s, offset - back, unused) > back) return offset - back;
        // A lead or ASCII byte that does not reach offset ends the search: no sequence can run
        // across it.
        if (!continuation(static_cast<unsigned char>(s[offset - back]))) break;
    }
    return offset;
}

std::size_t TextModel::nextCharacter(std::size_t offset) const {
    const std::string_view s = buffer.view();
    // An offset inside a character goes to that character's end, not a whole character further. At
    // the end of the text the result stays there.
    const std::size_t start = characterStart(offset);
    if (start >= s.size()) return s.size();
    if (s[start] == '\r' && start + 1 < s.size() && s[start + 1] == '\n') return start + 2;
    char32_t unused = 0;
    return start + codePointAt(s, start, unused);
}

std::size_t TextModel::clampToCharacter(std::size_t offset) const {
    return characterStart(std::min(offset, buffer.size()));
}

namespace {

// The start of the character before offset (a "\r\n" pair as one); offset is a character start.
std::size_t previousStart(const TextModel& model, std::string_view s, std::size_t offset) {
    if (offset == 0) return 0;
    if (offset >= 2 && s[offset - 1] == '\n' && s[offset - 2] == '\r') return offset - 2;
    return model.characterStart(offset - 1);
}

}  // namespace

// ---- Caret and selection.

std::size_t TextModel::caret() const {
    follow();
    return caretAt;
}

std::size_t TextModel::anchor() const {
    follow();
    return anchorAt;
}

TextModel::Range TextModel::selection() const {
    follow();
    return {std::min(anchorAt, caretAt), std::max(anchorAt, caretAt)};
}

std::string_view TextModel::selectedText() const {
    const Range range = selection();
    // A view into the buffer, not a copy: use it before the next edit.
    return buffer.view().substr(range.begin, range.length());
}

void TextModel::moveTo(std::size_t offset, bool extend) {
    follow();
    // Closing the group makes typing after a caret move an undo step of its own.
    endGroup();
    caretAt = clampToCharacter(offset);
    if (!extend) anchorAt = caretAt;
}

void TextModel::select(std::size_t anchorOffset, std::size_t caretOffset) {
    follow();
    endGroup();
    anchorAt = clampToCharacter(anchorOffset);
    caretAt = clampToCharacter(caretOffset);
}

void TextModel::selectAll() { select(0, buffer.size()); }

void TextModel::selectWordAt(std::size_t offset) {
    follow();
    endGroup();
    const std::string_view s = buffer.view();
    std::size_t at = clampToCharacter(offset);
    char32_t c = 0;
    // Past a line's end the click means the character before it.
    if (at == s.size() || isBreak(static_cast<unsigned char>(s[at]))) {
        const std::size_t before = previousStart(*this, s, at);
        // On an empty line, or at the start of the text in front of a break, there is no character
        // to take, so the caret goes there with nothing selected.
        if (at == 0 || isBreak(static_cast<unsigned char>(s[before]))) {
            caretAt = anchorAt = at;
            return;
        }
        at = before;
    }
    const std::size_t length = codePointAt(s, at, c);
    // Words and runs of blanks grow to both sides; for other characters this is false even for an
    // equal one, so they are selected alone. In "ab  cd" offset 3 selects both spaces, while one
    // bracket of "((" is taken by itself.
    const auto sameClass = [&](char32_t other) {
        if (isWordCharacter(c)) return isWordCharacter(other);
        if (isSpace(c)) return isSpace(other);
        return false;
    };
    std::size_t begin = at;
    std::size_t end = at + length;
    while (begin > 0) {
        const std::size_t before = previousStart(*this, s, begin);
        char32_t other = 0;
        codePointAt(s, before, other);
        if (!sameClass(other)) break;
        begin = before;
    }
    while (end < s.size()) {
        char32_t other = 0;
        const std::size_t step = codePointAt(s, end, other);
        if (!sameClass(other)) break;
        end += step;
    }
    anchorAt = begin;
    caretAt = end;
}

void TextModel::selectLineAt(std::size_t offset) {
    follow();
    endGroup();
    const std::size_t line = buffer.lineOf(clampToCharacter(offset));
    anchorAt = buffer.lineBegin(line);
    // The start of the next line, so the selection includes the line break and erasing it removes
    // the whole line. This relies on lineBegin() answering for one past the last line.
    caretAt = buffer.lineBegin(line + 1);
}

std::size_t TextModel::stepFrom(std::size_t offset, Step step) const {
    follow();
    const std::string_view s = buffer.view();
    // Moves nothing; the erase commands use it too, to find how far to delete. Word steps skip
    // non-word characters first and then one word: in "foo, bar" going back from 8 gives 5, then
    // 0, while going forward from 0 gives 3, then 8.
    std::size_t at = clampToCharacter(offset);
    const auto wordBefore = [&](std::size_t p) {
        char32_t c = 0;
        codePointAt(s, previousStart(*this, s, p), c);
        return isWordCharacter(c);
    };
    const auto wordAt = [&](std::size_t p, std::size_t& length) {
        char32_t c = 0;
        length = codePointAt(s, p, c);
        return isWordCharacter(c);
    };
    std::size_t length = 0;
    switch (step) {
    case Step::characterBack: return previousStart(*this, s, at);
    case Step::characterForward: return nextCharacter(at);
    case Step::wordBack:
        while (at > 0 && !wordBefore(at)) at = previousStart(*this, s, at);
        while (at > 0 && wordBefore(at)) at = previousStart(*this, s, at);
        return at;
    case Step::wordForward:
        while (at < s.size() && !wordAt(at, length)) at = nextCharacter(at);
        while (at < s.size() && wordAt(at, length)) at += length;
        return at;
    case Step::lineStart: return buffer.lineBegin(buffer.lineOf(at));
    case Step::lineEnd: return buffer.lineEnd(buffer.lineOf(at));
    case Step::textStart: return 0;
    case Step::textEnd: return s.size();
    }
    return at;
}

void TextModel::move(Step step, bool extend) {
    follow();
    endGroup();
    const Range range = selection();
    // A plain character step with a selection only collapses it to the side of the step. Word,
    // line and text steps start from the caret even then.
    if (!extend && !range.empty() && (step == Step::characterBack || step == Step::characterForward)) {
        caretAt = anchorAt = step == Step::characterBack ? range.begin : range.end;
        return;
    }
    caretAt = stepFrom(caretAt, step);
    if (!extend) anchorAt = caretAt;
}

// ---- Edits.

std::string_view TextModel::lineEnding() const {
    follow();
    if (buffer.lineCount() > 1) {
        // The first line break decides for the whole text, and a text of one line gets "\n".
        // lineBegin(1) - 1 is the last byte of that break; the test against zero keeps the look
        // one byte back inside the text.
        const std::size_t lineFeed = buffer.lineBegin(1) - 1;
        if (lineFeed > 0 && buffer.data()[lineFeed - 1] == '\r') return "\r\n";
    }
    return "\n";
}

std::size_t TextModel::appendClean(std::string_view utf8, bool convertBreaks, bool countOnly) {
    // Drops NUL bytes, turns each ill-formed byte into U+FFFD (three bytes), and with
    // convertBreaks gives each line break the text's own form. In a "\n" text, 'a', "\r\n", 'b'
    // and a NUL, five bytes, become three. With countOnly nothing is stored, so a caller can test
    // the limit first; as both passes are the same code, the length it was told is the length it
    // gets.
    const std::string_view ending = lineEnding();
    std::size_t total = 0;
    const auto put = [&](const char* bytes, std::size_t count) {
        if (!countOnly) arena.append(bytes, count);
        total += count;
    };
    // Unchanged bytes are gathered and copied as one stretch; each change flushes what came before
    // it and restarts the run behind it.
    std::size_t run = 0;  // start of the bytes that go over as they are
    std::size_t i = 0;
    const auto flush = [&](std::size_t upTo) {
        if (upTo > run) put(utf8.data() + run, upTo - run);
    };
    while (i < utf8.size()) {
        const char byte = utf8[i];
        if (byte == '\0') {
            flush(i);
            run = ++i;
        } else if (convertBreaks && (byte == '\n' || byte == '\r')) {
            const std::size_t length = (byte == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ? 2 : 1;
            flush(i);
            put(ending.data(), ending.size());
            i += length;
            run = i;
        } else {
            char32_t unused = 0;
            const std::size_t length = sequenceAt(utf8, i, unused);
            if (length == 0) {
                flush(i);
                put(replacementCharacter.data(), replacementCharacter.size());
                run = ++i;
            } else {
                i += length;
            }
        }
    }
    flush(utf8.size());
    return total;
}

void TextModel::dropRedo() {
    if (done == records.size()) return;
    // Arena bytes lie in record order, so the first undone record's start is also where all redo
    // bytes begin. Cut the arena before removing the records, while that offset can still be read.
    arena.resize(records[done].arenaAt);
    records.resize(done);
}

void TextModel::dropOldest() {
    const bool tooManyBytes = arena.size() > historyLimit;
    const bool tooManySteps = records.size() > stepLimit;
    // A lone record is kept however large it is, so the latest edit can always be undone.
    if ((!tooManyBytes && !tooManySteps) || records.size() < 2) return;
    // Down to three quarters of the limits, so the move is not made again at the next keystroke.
    std::size_t drop = tooManySteps ? records.size() - stepLimit / 4 * 3 : 1;
    while (drop + 1 < records.size() && arena.size() - records[drop].arenaAt > historyLimit / 4 * 3) ++drop;
    const std::size_t shift = records[drop].arenaAt;
    const std::size_t kept = arena.size() - shift;
    // Into pages of the size kept: the old ones, grown past the limit, are wiped and given back.
    SecretBytes fresh;
    fresh.reserve(kept);
    fresh.append(arena.data() + shift, kept);
    arena = std::move(fresh);
    records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(drop));
    // The kept bytes now start at zero, so each record's offset moves down by what was cut away.
    for (Record& record : records) record.arenaAt -= shift;
    done -= std::min(done, drop);
}

std::size_t TextModel::wordStartsAround(std::size_t begin, std::size_t end) const {
    // Counts the words that start in [begin, end) or at the character right after, whose standing
    // depends on what comes before it. Erasing the space of "foo bar" counts one start before, the
    // b, and none after, as it then follows an o: 2 - 1 + 0 leaves one word. Only bytes near the
    // edit are read.
    const std::string_view s = buffer.view();
    bool previousWord = false;
    if (begin > 0) {
        char32_t c = 0;
        codePointAt(s, previousStart(*this, s, begin), c);
        previousWord = isWordCharacter(c);
    }
    std::size_t count = 0;
    for (std::size_t i = begin; i < s.size();) {
        const auto byte = static_cast<unsigned char>(s[i]);
        char32_t c = byte;
        const std::size_t length = byte < 0x80 ? 1 : codePointAt(s, i, c);  // ASCII without decoding
        const bool word = byte < 0x80 ? asciiWord[byte] : isWordCharacter(c);
        if (word && !previousWord) ++count;
        previousWord = word;
        if (i >= end) break;  // the character after the edit was the last one it could change
        i += length;
    }
    return count;
}

bool TextModel::replaceCounted(std::size_t at, std::size_t count, std::string_view with) {
    // Has to be counted in the old text, and its counterpart below in the new one. If the buffer
    // refuses, the count is left alone.
    const std::size_t before = wordStartsAround(at, at + count);
    if (!buffer.replace(at, count, with)) return false;
    wordCount = wordCount - before + wordStartsAround(at, at + with.size());
    // Without this the next follow() would take the edit for someone else's and throw the history
    // away.
    seenChanges = buffer.changes();
    return true;
}

std::size_t TextModel::wordsIn(std::size_t begin, std::size_t end) const {
    const std::string_view s = buffer.view();
    std::size_t count = 0;
    // A range that begins inside a word counts that part as a word; the whole text, the use made
    // of it here, has no such edge.
    bool inWord = false;
    std::size_t i = begin;
    while (i < end) {
        const auto byte = static_cast<unsigned char>(s[i]);
        bool word = false;
        if (byte < 0x80) {
            word = asciiWord[byte];
            ++i;
        } else {
            char32_t c = 0;
            i += codePointAt(s, i, c);
            word = isWordCharacter(c);
        }
        if (word && !inWord) ++count;
        inWord = word;
    }
    return count;
}

TextModel::Edit TextModel::replaceRange(std::size_t at, std::size_t count, std::string_view utf8, Kind kind,
                                        bool convertBreaks) {
    // Typing joins the open group unless a word starts after a non-word character.
    bool join = false;
    // Joining needs an empty selection, nothing to redo, and a position exactly where the last
    // typed text ended. The word rule then cuts typing into steps of a word with the blanks after
    // it: "one two" is undone as "two" and then "one ".
    if (kind == Kind::typing && count == 0 && groupOpen && done == records.size() && !records.empty()) {
        const Record& last = records.back();
        if (last.kind == Kind::typing && last.at + last.inserted == at) {
            char32_t first = 0, before = 0;
            codePointAt(utf8, 0, first);
            const std::string_view s = buffer.view();
            if (at > 0) codePointAt(s, previousStart(*this, s, at), before);  // at the start: none, no word
            join = !(isWordCharacter(first) && !isWordCharacter(before));
        }
    }
    // Refusals first: they leave the history as it was, what could be redone included.
    const std::size_t added = appendClean(utf8, convertBreaks, true);
    if (buffer.size() - count + added > buffer.limit()) return Edit::tooLong;
    // Input made up of NUL bytes alone ends here when nothing is selected.
    if (count == 0 && added == 0) return Edit::nothing;
    if (!join) {
        // dropRedo() shortens the arena, so it comes before anything is appended. The removed
        // bytes go in next and the new ones after them, the layout undo() and redo() read. A
        // joined edit removes nothing, and its bytes simply extend the last record, which ends the
        // arena.
        dropRedo();
        arena.append(buffer.data() + at, count);
    }
    appendClean(utf8, convertBreaks, false);
    apply(at, count, added, kind, join);
    return Edit::applied;
}

TextModel::Edit TextModel::apply(std::size_t at, std::size_t count, std::size_t inserted, Kind kind, bool joinGroup) {
    // The new text is by agreement the last inserted bytes of the arena, with the removed ones
    // just before it for a new record.
    const std::string_view with(arena.data() + arena.size() - inserted, inserted);
    if (!replaceCounted(at, count, with)) {
        // The checks before make this unreachable; the history must not claim an edit that failed.
        arena.resize(arena.size() - inserted - (joinGroup ? 0 : count));
        return Edit::nothing;
    }
    if (joinGroup) {
        Record& last = records.back();
        // Only the length and the places after the edit change; the places before it stay those
        // from the start of the group, so one undo returns to them.
        last.inserted += inserted;
        last.caretAfter = last.anchorAfter = clampToCharacter(at + inserted);
    } else {
        Record record;
        record.at = at;
        record.removed = count;
        record.inserted = inserted;
        record.arenaAt = arena.size() - inserted - count;
        // Read before caretAt and anchorAt are overwritten below: this is the selection that undo
        // restores.
        record.anchorBefore = anchorAt;
        record.caretBefore = caretAt;
        record.anchorAfter = record.caretAfter = clampToCharacter(at + inserted);
        record.kind = kind;
        records.push_back(record);
        done = records.size();
    }
    // After an edit that joined a "\r" and a "\n" the caret goes before the pair.
    caretAt = anchorAt = clampToCharacter(at + inserted);
    // If the clamp moved the caret, the next input would not continue at the end of this one, so
    // the group is closed.
    groupOpen = kind != Kind::other && caretAt == at + inserted;
    dropOldest();
    return Edit::applied;
}

TextModel::Edit TextModel::erase(std::size_t from, std::size_t to, Kind kind) {
    if (from >= to) return Edit::nothing;
    const std::size_t count = to - from;
    bool join = false;
    if (kind != Kind::other && groupOpen && done == records.size() && !records.empty()) {
        const Record& last = records.back();
        // Backspacing continues a group when it ends where the group's text began. Deleting
        // forward leaves the position alone, as the text slides up to it, so the start must be the
        // same.
        join = last.kind == kind && last.inserted == 0 &&
               (kind == Kind::eraseBack ? last.at == to : last.at == from);
    }
    if (!join) {
        dropRedo();
        Record record;
        // The bytes are copied into the history before the buffer changes, while they can still be
        // read there.
        record.at = from;
        record.removed = count;
        record.arenaAt = arena.size();
        record.anchorBefore = anchorAt;
        record.caretBefore = caretAt;
        record.kind = kind;
        arena.append(buffer.data() + from, count);
        records.push_back(record);
        done = records.size();
    } else if (kind == Kind::eraseBack) {
        // The bytes go in front of the group's: its record is the arena's last.
        Record& last = records.back();
        // Backspacing over "abc" stores "c" and then has to become "bc", with at going from 2 to
        // 1. The stored bytes shift up by count to make room; old and new places can overlap,
        // hence memmove. The data pointer is fetched after the resize, since growing could move
        // the bytes.
        const std::size_t old = arena.size();
        arena.resize(old + count);
        char* room = arena.data();
        std::memmove(room + last.arenaAt + count, room + last.arenaAt, old - last.arenaAt);
        std::memcpy(room + last.arenaAt, buffer.data() + from, count);
        last.at = from;
        last.removed += count;
    } else {
        Record& last = records.back();
        // Deleting forward takes bytes in text order, so they go behind the ones already stored,
        // and the record keeps its position.
        arena.append(buffer.data() + from, count);
        last.removed += count;
    }
    if (!replaceCounted(from, count, {})) return Edit::nothing;  // in range by construction
    Record& last = records.back();
    // If the removed text stood between a "\r" and a "\n", these now form a pair and the caret
    // goes before it, which also closes the group.
    caretAt = anchorAt = clampToCharacter(from);
    last.anchorAfter = last.caretAfter = caretAt;
    groupOpen = kind != Kind::other && caretAt == from;
    dropOldest();
    return Edit::applied;
}

TextModel::Edit TextModel::type(std::string_view utf8) {
    follow();
    if (readOnlyText) return Edit::readOnly;
    // Empty input leaves a selection as it is instead of erasing it.
    if (utf8.empty()) return Edit::nothing;
    const Range range = selection();
    return replaceRange(range.begin, range.length(), utf8, Kind::typing, true);
}

TextModel::Edit TextModel::newline() {
    follow();
    if (readOnlyText) return Edit::readOnly;
    const Range range = selection();
    // An undo step of its own: its kind is not typing, so later typing cannot join it either. The
    // break is already in the text's form and needs no conversion.
    return replaceRange(range.begin, range.length(), lineEnding(), Kind::other, false);
}

TextModel::Edit TextModel::insert(std::string_view utf8) {
    follow();
    if (readOnlyText) return Edit::readOnly;
    if (utf8.empty()) return Edit::nothing;
    const Range range = selection();
    // Kind::other keeps the inserted text apart from typing before and after it in the history.
    return replaceRange(range.begin, range.length(), utf8, Kind::other, true);
}

TextModel::Edit TextModel::eraseBack(bool word) {
    follow();
    if (readOnlyText) return Edit::readOnly;
    const Range range = selection();
    if (!range.empty()) return erase(range.begin, range.end, Kind::other);
    // At the start of the text this gives caretAt itself, and erase() answers nothing for the
    // empty range. Erasing a word is a step of its own, while single characters gather in a group.
    const std::size_t from = stepFrom(caretAt, word ? Step::wordBack : Step::characterBack);
    return erase(from, caretAt, word ? Kind::other : Kind::eraseBack);
}

TextModel::Edit TextModel::eraseForward(bool word) {
    follow();
    if (readOnlyText) return Edit::readOnly;
    const Range range = selection();
    if (!range.empty()) return erase(range.begin, range.end, Kind::other);
    // A "\r\n" pair goes as one character, so a line break is never half deleted.
    const std::size_t to = stepFrom(caretAt, word ? Step::wordForward : Step::characterForward);
    return erase(caretAt, to, word ? Kind::other : Kind::eraseForward);
}

TextModel::Edit TextModel::eraseSelection() {
    follow();
    if (readOnlyText) return Edit::readOnly;
    const Range range = selection();
    // Without a selection both ends are equal and erase() reports nothing.
    return erase(range.begin, range.end, Kind::other);
}

// ---- Undo and redo.

bool TextModel::undo() {
    follow();
    endGroup();
    if (readOnlyText || done == 0) return false;
    // Puts the removed bytes back in place of the inserted ones. For "cat" typed over "dog" the
    // record's arena bytes are "dogcat": undo writes the first three, redo the last three. Record
    // and bytes stay, only done moves, so redo needs no copy. Steps are undone strictly from the
    // newest back, which is why each record's offset fits the text at that moment.
    const Record& record = records[done - 1];
    const std::string_view removed(arena.data() + record.arenaAt, record.removed);
    if (!replaceCounted(record.at, record.inserted, removed)) return false;
    anchorAt = record.anchorBefore;
    caretAt = record.caretBefore;
    --done;
    return true;
}

bool TextModel::redo() {
    follow();
    endGroup();
    if (readOnlyText || done == records.size()) return false;
    // The record at done is the oldest undone one. Its inserted bytes lie behind the removed ones,
    // whose length in the text is what gets replaced.
    const Record& record = records[done];
    const std::string_view inserted(arena.data() + record.arenaAt + record.removed, record.inserted);
    if (!replaceCounted(record.at, record.removed, inserted)) return false;
    anchorAt = record.anchorAfter;
    caretAt = record.caretAfter;
    ++done;
    return true;
}

bool TextModel::canUndo() const {
    follow();
    // Read-only text hides the history without dropping it.
    return !readOnlyText && done > 0;
}

bool TextModel::canRedo() const {
    follow();
    return !readOnlyText && done < records.size();
}

void TextModel::forget() {
    follow();
    // Only history and places are reset; the text has not changed, so the word count stays valid.
    records.clear();
    records.shrink_to_fit();
    done = 0;
    arena.wipe();
    groupOpen = false;
    caretAt = anchorAt = 0;
}

std::size_t TextModel::historyBytes() const {
    follow();
    // The room the arena holds, not just the part in use.
    return arena.capacity();
}

// ---- Find and replace.

bool TextModel::matchAt(std::string_view needle, FindOptions options, std::size_t offset, std::size_t& end) const {
    // Tests for a match starting exactly at offset, which must not lie past the end of the text,
    // and reports where it ends. Whatever the comparison, the result must begin and end on
    // character boundaries and, if asked, pass the whole-word test.
    const std::string_view s = buffer.view();
    if (options.matchCase) {
        if (s.compare(offset, needle.size(), needle) != 0) return false;
        end = offset + needle.size();
    } else {
        std::size_t i = offset;
        std::size_t j = 0;
        while (j < needle.size()) {
            if (i >= s.size()) return false;
            char32_t mine = 0, theirs = 0;
            i += codePointAt(s, i, mine);
            j += codePointAt(needle, j, theirs);
            // Folding both sides makes the order of needle and text irrelevant. The plain
            // comparison first saves folding for equal characters.
            if (mine != theirs && foldCase(mine) != foldCase(theirs)) return false;
        }
        end = i;
    }
    // A match never splits a character (nor a "\r\n" pair).
    if (characterStart(offset) != offset || characterStart(end) != end) return false;
    if (options.wholeWord) {
        // Looks at the neighbours outside the match: "cat" is refused in "cats" but accepted in
        // "cat," and at either end of the text.
        char32_t c = 0;
        if (offset > 0) {
            codePointAt(s, previousStart(*this, s, offset), c);
            if (isWordCharacter(c)) return false;
        }
        if (end < s.size()) {
            codePointAt(s, end, c);
            if (isWordCharacter(c)) return false;
        }
    }
    return true;
}

void TextModel::forEachMatch(std::string_view needle, FindOptions options, std::size_t from, bool overlapping,
                             const std::function<bool(Range)>& visit) const {
    // Goes through the text from left to right and hands each match to visit, which stops the walk
    // by returning false. The view stays in use between calls, so visit must not edit the buffer.
    const std::string_view s = buffer.view();
    if (needle.empty()) return;
    // The bytes a match can start with: the needle's first character in either case.
    std::array<bool, 256> starts{};
    char32_t first = 0;
    const std::size_t firstLength = codePointAt(needle, 0, first);
    starts[static_cast<unsigned char>(needle[0])] = true;
    if (!options.matchCase && firstLength > 0) {
        // This table lets the case-insensitive walk skip most bytes without decoding. The loop
        // finds every character that folds like the first one and marks its lead byte: for sigma,
        // U+03A3 starts with 0xCE and U+03C3 with 0xCF. It ends at 0x530 because foldCase()
        // changes nothing from there on, so the needle's own first byte is enough.
        const char32_t folded = foldCase(first);
        if (folded < 0x80) {
            starts[folded] = true;
            if (folded >= 'a' && folded <= 'z') starts[folded - 32] = true;
        } else if (folded < 0x530) {
            for (char32_t c = 0x80; c < 0x530; ++c) {
                if (foldCase(c) == folded) starts[c < 0x800 ? 0xC0 | (c >> 6) : 0xE0 | (c >> 12)] = true;
            }
        }
    }
    std::size_t i = from;
    while (i < s.size()) {
        if (options.matchCase) {
            // A byte search finds the candidates when case matters; matchAt() still has to check
            // boundaries and whole words.
            const std::size_t found = s.find(needle, i);
            if (found == std::string_view::npos) return;
            i = found;
        } else if (!starts[static_cast<unsigned char>(s[i])]) {
            ++i;
            continue;
        }
        std::size_t end = 0;
        if (matchAt(needle, options, i, end)) {
            if (!visit({i, end})) return;
            // "aa" in "aaaa" is found at 0, 1 and 2 when overlapping, and at 0 and 2 otherwise. A
            // match is never empty, so both ways move forward.
            i = overlapping ? i + 1 : end;
        } else {
            ++i;
        }
    }
}

TextModel::Range TextModel::find(std::string_view needle, FindOptions options, std::size_t from, bool backwards) const {
    follow();
    Range found{};
    bool any = false;
    from = std::min(from, buffer.size());
    if (!backwards) {
        const auto first = [&](Range match) {
            found = match;
            any = true;
            return false;
        };
        // Overlapping matches count here, so one that begins inside another can be found too. If
        // nothing follows from, a second pass starts at the top and may go beyond from, which also
        // covers a match lying across it.
        forEachMatch(needle, options, from, true, first);
        if (!any) forEachMatch(needle, options, 0, true, first);
    } else {
        // The last match ending at or before from, else (round the end) the text's last match.
        Range last{};
        forEachMatch(needle, options, 0, true, [&](Range match) {
            // The walk runs from the start and keeps overwriting, so the latest fitting match
            // wins. In "aaa", looking back from 3 for "aa", [0, 2) gives way to [1, 3). It
            // continues past from because last is needed when nothing fits.
            if (match.end <= from) {
                found = match;
                any = true;
            }
            last = match;
            return true;
        });
        if (!any && !last.empty()) {
            found = last;
            any = true;
        }
    }
    // An empty range means not found.
    return any ? found : Range{};
}

void TextModel::findAll(std::string_view needle, FindOptions options, std::vector<Range>& into) const {
    follow();
    into.clear();
    // Matches arrive in text order and without overlap; replaceAll() depends on both when it
    // copies the text between them.
    forEachMatch(needle, options, 0, false, [&](Range match) {
        into.push_back(match);
        return true;
    });
}

TextModel::Edit TextModel::replaceSelected(std::string_view needle, std::string_view replacement, FindOptions options) {
    follow();
    if (readOnlyText) return Edit::readOnly;
    const Range range = selection();
    std::size_t end = 0;
    Edit result = Edit::nothing;
    // Replaces only when the selection is exactly one match. With any other selection the call
    // just selects the next match, so a first call finds and a second one replaces.
    if (!needle.empty() && !range.empty() && matchAt(needle, options, range.begin, end) && end == range.end) {
        if (replacement.empty()) {
            result = erase(range.begin, range.end, Kind::other);
        } else {
            result = replaceRange(range.begin, range.length(), replacement, Kind::other, true);
        }
        if (result != Edit::applied) return result;
    }
    endGroup();
    // The caret is behind the replacement by now, so turning "a" into "aa" does not find its own
    // result straight away. With no match left, caret and anchor stay.
    const Range next = find(needle, options, caretAt, false);
    if (!next.empty()) {
        anchorAt = next.begin;
        caretAt = next.end;
    }
    return result;
}

TextModel::Edit TextModel::replaceAll(std::string_view needle, std::string_view replacement, FindOptions options,
                                      std::size_t& count) {
    follow();
    count = 0;
    if (readOnlyText) return Edit::readOnly;
    std::vector<Range> matches;
    findAll(needle, options, matches);
    if (matches.empty()) return Edit::nothing;
    const std::string_view s = buffer.view();
    const std::size_t at = matches.front().begin;
    const std::size_t span = matches.back().end - at;
    const std::size_t replacementLength = appendClean(replacement, true, true);
    std::size_t matched = 0;
    for (const Range& match : matches) matched += match.length();
    // The text between the matches plus one replacement for each. For "a-a-a" with "bb" in place
    // of "a", the span is 5 and matched 3, so 5 - 3 + 3 * 2 = 8, the length of "bb-bb-bb". The
    // limit is tested with this before the history is touched.
    const std::size_t inserted = span - matched + matches.size() * replacementLength;
    if (buffer.size() - span + inserted > buffer.limit()) return Edit::tooLong;
    // Every match already the replacement (which needs no cleaning): nothing to record.
    const auto needsNoCleaning = [&] {
        for (std::size_t i = 0; i < replacement.size();) {
            char32_t c = 0;
            const std::size_t length = sequenceAt(replacement, i, c);
            if (length == 0 || c == 0 || c == '\r' || c == '\n') return false;
            i += length;
        }
        return true;
    };
    if (needsNoCleaning() &&
        std::all_of(matches.begin(), matches.end(),
                    [&](const Range& match) { return s.substr(match.begin, match.length()) == replacement; })) {
        // The matches are reported although the text stays as it is and no undo step appears.
        count = matches.size();
        return Edit::nothing;
    }
    // One record for the span from the first match to the end of the last: the old bytes, then
    // the new ones built straight into the history.
    dropRedo();
    arena.append(s.data() + at, span);
    std::size_t copied = at;
    for (const Range& match : matches) {
        // The buffer is unchanged until apply(), so the view and the match offsets hold while the
        // new text is put together.
        arena.append(s.data() + copied, match.begin - copied);
        appendClean(replacement, true, false);
        copied = match.end;
    }
    // The caret and the anchor keep their places in the text around them; inside a match they
    // go to the end of its replacement.
    const auto mapped = [&](std::size_t offset) {
        std::size_t result = offset;
        // In "a-a-a" with "bb" for "a", offset 4 passes two matches, each adding one, and becomes
        // 6; the third match starts there and does not move it.
        for (const Range& match : matches) {
            if (match.end <= offset) {
                result = result - match.length() + replacementLength;
            } else {
                if (match.begin < offset) result = result - (offset - match.begin) + replacementLength;
                break;
            }
        }
        return result;
    };
    // Worked out before apply(), which sets caretAt and anchorAt to the end of the replaced span.
    const std::size_t newAnchor = mapped(anchorAt);
    const std::size_t newCaret = mapped(caretAt);
    apply(at, span, inserted, Kind::other, false);
    // Still the record just added, since dropOldest() never removes the newest. Its places after
    // the edit are corrected as well, so redo returns to the same caret.
    Record& record = records.back();
    record.anchorAfter = anchorAt = clampToCharacter(newAnchor);
    record.caretAfter = caretAt = clampToCharacter(newCaret);
    count = matches.size();
    return Edit::applied;
}

// ---- Counts.

std::size_t TextModel::caretLine() const {
    follow();
    // Counted from 1, while the buffer's lines count from 0.
    return buffer.lineOf(caretAt) + 1;
}

std::size_t TextModel::charactersBetween(std::size_t begin, std::size_t end) const {
    std::size_t characters = 0;
    // Both ends must be character starts; a "\r\n" counts as one character.
    for (std::size_t i = begin; i < end; i = nextCharacter(i)) ++characters;
    return characters;
}

namespace {

// How a count of characters in [begin, end) changes when an end moves from one place to the
// other: both are character starts, so the count between them is added or taken away. Only the
// bytes between the old and the new places are read.
template <typename Count>
std::ptrdiff_t moved(std::size_t from, std::size_t to, Count count) {
    // Negative when the end moved back, which lets callers simply add the result.
    return to >= from ? static_cast<std::ptrdiff_t>(count(from, to)) : -static_cast<std::ptrdiff_t>(count(to, from));
}

}  // namespace

std::size_t TextModel::caretColumn() const {
    follow();
    const auto count = [this](std::size_t a, std::size_t b) { return charactersBetween(a, b); };
    const std::size_t lineStart = buffer.lineBegin(buffer.lineOf(caretAt));
    // With the caret going from byte 100 to 103 of an ASCII line, column 101 becomes 104 by
    // reading three bytes. The remembered column serves only for the same text and line, and only
    // when the way from the old caret is shorter than from the line's start; otherwise the line is
    // counted anew, beginning at column 1.
    const std::size_t distance = caretAt > columnCaret ? caretAt - columnCaret : columnCaret - caretAt;
    if (columnFor == buffer.changes() && columnLine == lineStart && distance < caretAt - lineStart) {
        columnValue = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(columnValue) + moved(columnCaret, caretAt, count));
    } else {
        columnValue = 1 + charactersBetween(lineStart, caretAt);
    }
    columnFor = buffer.changes();
    columnLine = lineStart;
    columnCaret = caretAt;
    return columnValue;
}

std::size_t TextModel::selectedCharacters() const {
    const Range range = selection();
    const auto count = [this](std::size_t a, std::size_t b) { return charactersBetween(a, b); };
    // A drag moves one end a little at a time: count what it passed over, not the whole selection.
    const auto distance = [](std::size_t a, std::size_t b) { return a > b ? a - b : b - a; };
    // Used only when both ends together moved fewer bytes than the selection holds, so it never
    // reads more than a full count would. From [10, 50) to [12, 53) in ASCII text, the end adds 3
    // and the beginning takes away 2: 40 becomes 41.
    if (selectedFor == buffer.changes() &&
        distance(selectedEnd, range.end) + distance(selectedBegin, range.begin) < range.length()) {
        selectedValue = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(selectedValue) +
                                                 moved(selectedEnd, range.end, count) -
                                                 moved(selectedBegin, range.begin, count));
    } else {
        selectedValue = charactersBetween(range.begin, range.end);
    }
    selectedFor = buffer.changes();
    selectedBegin = range.begin;
    selectedEnd = range.end;
    return selectedValue;
}

std::size_t TextModel::words() const {
    follow();
    // Kept up to date by each edit, so asking costs no walk through the text.
    return wordCount;
}
