// Differential: random sequences of typing, line breaks, pastes, erases by character and word,
// moves, selections, undo and redo, find, replace and replace all run on TextModel and on a plain
// reference (the text as code points, the caret and anchor as character indexes, and a list of
// snapshots for undo and redo). After every step the texts, the selections, the counts and the
// buffer's line index (against a recount) must agree, and the text must be valid UTF-8.
//
// The reference is written from the model's header, not from its code: it knows a small alphabet
// of characters (which are letters, how they fold) rather than Unicode's tables, and the inputs
// are made from that alphabet (with a stray byte, a cut sequence and a zero byte among them).
// A TextLayout follows the buffer through every step (edits reach it as the buffer's changes)
// under fixed-advance metrics, with steps that change the wrap width (narrower than a character
// too, or wrap off), the space's width, and ask for a line's rows. After each step the caret's
// line and one more are wrapped by a plain reference from the layout's stated rules and must
// give the same rows, and every offset of them must land in its row.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "documents/TextBuffer.h"
#include "documents/TextCheck.h"
#include "documents/TextLayout.h"
#include "documents/TextModel.h"

namespace {

// The pieces inputs are made of: raw bytes, as a keyboard, a clipboard or a find field gives them.
const char* const pieces[] = {
    "a", "b", "A", " ", ".", "\t", "\xC3\xA9" /* é */, "\xC3\x89" /* É */, "\xCE\xA3" /* Σ */,
    "\xCF\x83" /* σ */, "\xCF\x82" /* ς */, "\xD0\x9F" /* П */, "\xD0\xBF" /* п */,
    "\xE6\xBC\xA2" /* 漢 */, "\xF0\x9F\x98\x80" /* 😀 */, "\n", "\r", "\r\n",
    "\xE9" /* stray */, "\xF0\x9F" /* cut */, "" /* stands for a zero byte */, "ab",
};
constexpr std::size_t pieceCount = sizeof(pieces) / sizeof(pieces[0]);

// The alphabet's characters, their classes and their folded forms.
struct Known {
    char32_t c;
    const char* utf8;
    bool word;
    char32_t folded;
};
const Known known[] = {
    {U'a', "a", true, U'a'}, {U'b', "b", true, U'b'}, {U'A', "A", true, U'a'},
    {U' ', " ", false, U' '}, {U'.', ".", false, U'.'}, {U'\t', "\t", false, U'\t'},
    {U'\n', "\n", false, U'\n'}, {U'\r', "\r", false, U'\r'},
    {0xE9, "\xC3\xA9", true, 0xE9}, {0xC9, "\xC3\x89", true, 0xE9},
    {0x3A3, "\xCE\xA3", true, 0x3C3}, {0x3C3, "\xCF\x83", true, 0x3C3}, {0x3C2, "\xCF\x82", true, 0x3C3},
    {0x41F, "\xD0\x9F", true, 0x43F}, {0x43F, "\xD0\xBF", true, 0x43F},
    {0x6F22, "\xE6\xBC\xA2", true, 0x6F22}, {0x1F600, "\xF0\x9F\x98\x80", false, 0x1F600},
    {0xFFFD, "\xEF\xBF\xBD", false, 0xFFFD},
};

const Known& knownOf(char32_t c) {
    for (const Known& k : known) {
        if (k.c == c) return k;
    }
    fuzz::require(false, "reference knows every character of its texts");
    return known[0];
}

bool isWord(char32_t c) { return knownOf(c).word; }

std::string encode(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) out += knownOf(c).utf8;
    return out;
}

// Raw bytes as characters: a known sequence is its character, a zero byte is nothing, any other
// byte is U+FFFD. cleanBreaks: "\r\n", "\r" and "\n" each become ending.
std::u32string decode(const std::string& raw, bool cleanBreaks, const std::u32string& ending, bool& clean) {
    std::u32string out;
    clean = true;
    std::size_t i = 0;
    while (i < raw.size()) {
        if (raw[i] == '\0') {
            clean = false;
            ++i;
            continue;
        }
        if (cleanBreaks && (raw[i] == '\r' || raw[i] == '\n')) {
            i += (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ? 2 : 1;
            out += ending;
            clean = false;
            continue;
        }
        bool found = false;
        for (const Known& k : known) {
            const std::string bytes = k.utf8;
            if (k.c != 0xFFFD && raw.compare(i, bytes.size(), bytes) == 0) {
                out.push_back(k.c);
                i += bytes.size();
                found = true;
                break;
            }
        }
        if (!found) {
            out.push_back(0xFFFD);
            clean = false;
            ++i;
        }
    }
    return out;
}

struct Selection {
    std::size_t anchor = 0;
    std::size_t caret = 0;
};

// One undo step: the text and selection before it and after it.
struct Snapshot {
    std::u32string textBefore, textAfter;
    Selection before, after;
    enum class Kind { typing, eraseBack, eraseForward, other } kind;
};

class Reference {
public:
    std::u32string text;
    Selection sel;
    std::size_t limit = 0;
    bool readOnly = false;
    std::vector<Snapshot> steps;
    std::size_t done = 0;
    bool groupOpen = false;

    std::size_t size() const { return text.size(); }
    std::size_t begin() const { return std::min(sel.anchor, sel.caret); }
    std::size_t end() const { return std::max(sel.anchor, sel.caret); }
    bool betweenPair(std::size_t i) const { return i > 0 && i < text.size() && text[i - 1] == U'\r' && text[i] == U'\n'; }
    std::size_t clamp(std::size_t i) const {
        i = std::min(i, text.size());
        return betweenPair(i) ? i - 1 : i;
    }
    std::size_t previous(std::size_t i) const {
        if (i == 0) return 0;
        if (i >= 2 && text[i - 1] == U'\n' && text[i - 2] == U'\r') return i - 2;
        return i - 1;
    }
    std::size_t next(std::size_t i) const {
        if (i >= text.size()) return text.size();
        if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') return i + 2;
        return i + 1;
    }
    std::size_t bytes(std::size_t index) const { return encode(text.substr(0, index)).size(); }
    // The character index holding byte offset (clamped as the model does).
    std::size_t indexOf(std::size_t offset) const {
        std::size_t at = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::size_t length = std::string(knownOf(text[i]).utf8).size();
            if (offset < at + length) return clamp(i);
            at += length;
        }
        return text.size();
    }
    std::u32string ending() const {
        const std::size_t lf = text.find(U'\n');
        if (lf != std::u32string::npos && lf > 0 && text[lf - 1] == U'\r') return U"\r\n";
        return U"\n";
    }

    std::size_t stepFrom(std::size_t i, TextModel::Step step) const {
        using Step = TextModel::Step;
        i = clamp(i);
        switch (step) {
        case Step::characterBack: return previous(i);
        case Step::characterForward: return next(i);
        case Step::wordBack:
            while (i > 0 && !isWord(text[previous(i)])) i = previous(i);
            while (i > 0 && isWord(text[i - 1])) --i;
            return i;
        case Step::wordForward:
            while (i < text.size() && !isWord(text[i])) i = next(i);
            while (i < text.size() && isWord(text[i])) ++i;
            return i;
        case Step::lineStart:
            while (i > 0 && text[i - 1] != U'\n') --i;
            return i;
        case Step::lineEnd: {
            std::size_t start = i;
            while (start > 0 && text[start - 1] != U'\n') --start;
            std::size_t j = i;
            while (j < text.size() && text[j] != U'\n') ++j;
            if (j < text.size() && j > start && text[j - 1] == U'\r') --j;
            return j;
        }
        case Step::textStart: return 0;
        case Step::textEnd: return text.size();
        }
        return i;
    }

    // Replaces [from, to) with with as one step of kind, or joins the open group.
    TextModel::Edit edit(std::size_t from, std::size_t to, const std::u32string& with, Snapshot::Kind kind, bool join) {
        std::u32string changed = text;
        changed.replace(from, to - from, with);
        if (encode(changed).size() > limit) return TextModel::Edit::tooLong;
        if (from == to && with.empty()) return TextModel::Edit::nothing;
        if (!join) {
            steps.resize(done);
            steps.push_back({text, {}, sel, {}, kind});
            done = steps.size();
        }
        text = changed;
        const std::size_t after = from + with.size();
        sel.caret = sel.anchor = clamp(after);
        steps.back().textAfter = text;
        steps.back().after = sel;
        groupOpen = kind != Snapshot::Kind::other && sel.caret == after;
        return TextModel::Edit::applied;
    }

    bool joinsOpen(Snapshot::Kind kind) const {
        return groupOpen && done == steps.size() && !steps.empty() && steps.back().kind == kind;
    }

    TextModel::Edit type(const std::string& raw) {
        if (readOnly) return TextModel::Edit::readOnly;
        if (raw.empty()) return TextModel::Edit::nothing;
        bool clean = false;
        const std::u32string with = decode(raw, true, ending(), clean);
        bool join = false;
        if (begin() == end() && joinsOpen(Snapshot::Kind::typing)) {
            // The first raw character: a stray byte or a zero byte is no word character.
            bool firstClean = false;
            const std::u32string first = decode(raw, false, U"", firstClean);
            const bool firstWord = raw[0] != '\0' && !first.empty() && isWord(first[0]);
            const bool beforeWord = sel.caret > 0 && isWord(text[previous(sel.caret)]);
            join = !(firstWord && !beforeWord);
        }
        return edit(begin(), end(), with, Snapshot::Kind::typing, join);
    }
    TextModel::Edit insert(const std::string& raw) {
        if (readOnly) return TextModel::Edit::readOnly;
        if (raw.empty()) return TextModel::Edit::nothing;
        bool clean = false;
        return edit(begin(), end(), decode(raw, true, ending(), clean), Snapshot::Kind::other, false);
    }
    TextModel::Edit newline() {
        if (readOnly) return TextModel::Edit::readOnly;
        return edit(begin(), end(), ending(), Snapshot::Kind::other, false);
    }
    TextModel::Edit erase(std::size_t from, std::size_t to, Snapshot::Kind kind) {
        if (from >= to) return TextModel::Edit::nothing;
        return edit(from, to, U"", kind, kind != Snapshot::Kind::other && joinsOpen(kind));
    }
    TextModel::Edit eraseBack(bool word) {
        if (readOnly) return TextModel::Edit::readOnly;
        if (begin() != end()) return erase(begin(), end(), Snapshot::Kind::other);
        const std::size_t from = stepFrom(sel.caret, word ? TextModel::Step::wordBack : TextModel::Step::characterBack);
        return erase(from, sel.caret, word ? Snapshot::Kind::other : Snapshot::Kind::eraseBack);
    }
    TextModel::Edit eraseForward(bool word) {
        if (readOnly) return TextModel::Edit::readOnly;
        if (begin() != end()) return erase(begin(), end(), Snapshot::Kind::other);
        const std::size_t to = stepFrom(sel.caret, word ? TextModel::Step::wordForward : TextModel::Step::characterForward);
        return erase(sel.caret, to, word ? Snapshot::Kind::other : Snapshot::Kind::eraseForward);
    }
    TextModel::Edit eraseSelection() {
        if (readOnly) return TextModel::Edit::readOnly;
        return erase(begin(), end(), Snapshot::Kind::other);
    }

    void move(TextModel::Step step, bool extend) {
        groupOpen = false;
        const bool characterStep = step == TextModel::Step::characterBack || step == TextModel::Step::characterForward;
        if (!extend && begin() != end() && characterStep) {
            sel.caret = sel.anchor = step == TextModel::Step::characterBack ? begin() : end();
            return;
        }
        sel.caret = stepFrom(sel.caret, step);
        if (!extend) sel.anchor = sel.caret;
    }

    bool undo() {
        groupOpen = false;
        if (readOnly || done == 0) return false;
        --done;
        text = steps[done].textBefore;
        sel = steps[done].before;
        return true;
    }
    bool redo() {
        groupOpen = false;
        if (readOnly || done == steps.size()) return false;
        text = steps[done].textAfter;
        sel = steps[done].after;
        ++done;
        return true;
    }

    // ---- Find: over characters, the needle's raw bytes decoded without cleaning.
    bool needleOf(const std::string& raw, std::u32string& needle) const {
        bool clean = false;
        needle = decode(raw, false, U"", clean);
        return clean && !needle.empty();  // a stray or zero byte matches nothing in a clean text
    }
    bool matchAt(const std::u32string& needle, TextModel::FindOptions options, std::size_t i) const {
        if (i + needle.size() > text.size()) return false;
        for (std::size_t k = 0; k < needle.size(); ++k) {
            const char32_t mine = text[i + k];
            const char32_t theirs = needle[k];
            if (options.matchCase ? mine != theirs : knownOf(mine).folded != knownOf(theirs).folded) return false;
        }
        const std::size_t e = i + needle.size();
        if (betweenPair(i) || betweenPair(e)) return false;
        if (options.wholeWord && ((i > 0 && isWord(text[i - 1])) || (e < text.size() && isWord(text[e])))) return false;
        return true;
    }
    std::vector<std::size_t> overlapping(const std::u32string& needle, TextModel::FindOptions options) const {
        std::vector<std::size_t> starts;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (matchAt(needle, options, i)) starts.push_back(i);
        }
        return starts;
    }
    std::vector<std::size_t> all(const std::u32string& needle, TextModel::FindOptions options) const {
        std::vector<std::size_t> starts;
        for (std::size_t i = 0; i < text.size();) {
            if (matchAt(needle, options, i)) {
                starts.push_back(i);
                i += needle.size();
            } else {
                ++i;
            }
        }
        return starts;
    }
    // The start of the match find gives, or npos.
    std::size_t find(const std::u32string& needle, TextModel::FindOptions options, std::size_t from, bool backwards) const {
        const std::vector<std::size_t> starts = overlapping(needle, options);
        if (starts.empty()) return std::u32string::npos;
        if (!backwards) {
            for (std::size_t s : starts) {
                if (s >= from) return s;
            }
            return starts.front();
        }
        std::size_t found = std::u32string::npos;
        for (std::size_t s : starts) {
            if (s + needle.size() <= from) found = s;
        }
        return found != std::u32string::npos ? found : starts.back();
    }

    TextModel::Edit replaceSelected(const std::string& rawNeedle, const std::string& rawReplacement, TextModel::FindOptions options) {
        if (readOnly) return TextModel::Edit::readOnly;
        std::u32string needle;
        const bool matchable = needleOf(rawNeedle, needle);
        TextModel::Edit result = TextModel::Edit::nothing;
        if (matchable && begin() != end() && end() - begin() == needle.size() && matchAt(needle, options, begin())) {
            bool clean = false;
            result = edit(begin(), end(), decode(rawReplacement, true, ending(), clean), Snapshot::Kind::other, false);
            if (result != TextModel::Edit::applied) return result;
        }
        groupOpen = false;
        if (matchable) {
            const std::size_t found = find(needle, options, sel.caret, false);
            if (found != std::u32string::npos) {
                sel.anchor = found;
                sel.caret = found + needle.size();
            }
        }
        return result;
    }

    TextModel::Edit replaceAll(const std::string& rawNeedle, const std::string& rawReplacement, TextModel::FindOptions options, std::size_t& count) {
        count = 0;
        if (readOnly) return TextModel::Edit::readOnly;
        std::u32string needle;
        if (!needleOf(rawNeedle, needle)) return TextModel::Edit::nothing;
        const std::vector<std::size_t> starts = all(needle, options);
        if (starts.empty()) return TextModel::Edit::nothing;
        bool clean = false;
        const std::u32string with = decode(rawReplacement, true, ending(), clean);
        std::u32string changed;
        std::size_t copied = 0;
        for (std::size_t s : starts) {
            changed += text.substr(copied, s - copied) + with;
            copied = s + needle.size();
        }
        changed += text.substr(copied);
        if (encode(changed).size() > limit) return TextModel::Edit::tooLong;
        count = starts.size();
        bool same = clean;
        for (std::size_t s : starts) same = same && text.substr(s, needle.size()) == with;
        if (same) return TextModel::Edit::nothing;
        const auto mapped = [&](std::size_t p) {
            std::size_t result = p;
            for (std::size_t s : starts) {
                if (s + needle.size() <= p) {
                    result = result - needle.size() + with.size();
                } else {
                    if (s < p) result = result - (p - s) + with.size();
                    break;
                }
            }
            return result;
        };
        const Selection before = sel;
        steps.resize(done);
        steps.push_back({text, changed, before, {}, Snapshot::Kind::other});
        done = steps.size();
        const Selection after{mapped(sel.anchor), mapped(sel.caret)};
        text = changed;
        sel = {clamp(after.anchor), clamp(after.caret)};
        steps.back().after = sel;
        groupOpen = false;
        return TextModel::Edit::applied;
    }

    std::size_t words() const {
        std::size_t count = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (isWord(text[i]) && (i == 0 || !isWord(text[i - 1]))) ++count;
        }
        return count;
    }
};

std::string pieceString(FuzzedDataProvider& input, std::size_t most) {
    std::string out;
    const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, most);
    for (std::size_t i = 0; i < count; ++i) {
        const char* piece = pieces[input.ConsumeIntegralInRange<std::size_t>(0, pieceCount - 1)];
        if (*piece == '\0') {
            out.push_back('\0');
        } else {
            out += piece;
        }
    }
    return out;
}

void compare(const TextModel& model, const Reference& reference, const TextBuffer& buffer) {
    const std::string expected = encode(reference.text);
    fuzz::require(buffer.view() == expected, "texts agree");
    fuzz::require(isEditableText(buffer.view()), "the text is valid UTF-8 without zero bytes");
    fuzz::require(model.caret() == reference.bytes(reference.sel.caret), "carets agree");
    fuzz::require(model.anchor() == reference.bytes(reference.sel.anchor), "anchors agree");
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == '\n') starts.push_back(i + 1);
    }
    fuzz::require(buffer.lineCount() == starts.size(), "line counts agree");
    for (std::size_t line = 0; line < starts.size(); ++line) {
        fuzz::require(buffer.lineBegin(line) == starts[line], "line starts agree");
    }
    fuzz::require(model.words() == reference.words(), "word counts agree");
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < reference.sel.caret; ++i) {
        if (reference.text[i] == U'\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    std::size_t column = 1;
    for (std::size_t i = lineStart; i < reference.sel.caret; i = reference.next(i)) ++column;
    fuzz::require(model.caretLine() == line, "caret lines agree");
    fuzz::require(model.caretColumn() == column, "caret columns agree");
    std::size_t selected = 0;
    for (std::size_t i = reference.begin(); i < reference.end(); i = reference.next(i)) ++selected;
    fuzz::require(model.selectedCharacters() == selected, "selected characters agree");
    fuzz::require(model.canUndo() == (!reference.readOnly && reference.done > 0), "undo availability agrees");
    fuzz::require(model.canRedo() == (!reference.readOnly && reference.done < reference.steps.size()), "redo availability agrees");
}

// ---- Visual rows. Fixed advances in whole pixels: narrow Latin, wider Cyrillic, wide ideographs
// and emoji, U+FFFD drawn as nothing; the space's width can change (to zero too), which moves
// the tab stops with it.
class FixedMetrics final : public TextMetrics {
public:
    int space = 5;
    float advance(char32_t c) const override { return static_cast<float>(width(c)); }
    float rowHeight() const override { return 16.f; }
    int width(char32_t c) const {
        if (c == U' ') return space;
        if (c == 0xFFFD) return 0;
        if (c >= 0x400 && c < 0x500) return 8;
        if (c >= 0x370 && c < 0x400) return 6;
        if (c >= 0x2E80) return 14;
        return 7;
    }
};

// Widths as the layout's header states them: a tab reaches the next multiple of four spaces
// from the row's left edge (nowhere when a space is zero wide), control characters take no room.
int referenceAdvance(const FixedMetrics& metrics, char32_t c, int x) {
    if (c == U'\t') {
        const int stop = 4 * metrics.space;
        return stop > 0 ? stop - x % stop : 0;
    }
    return c < 0x20 ? 0 : metrics.width(c);
}

// Row starts (character indexes from the line's start) of one line: words are kept whole and
// put on a new row when they would pass its end, the spaces after a word stay on its row however
// far they reach, and a word too wide even for a row of its own is cut after the last character
// that fits (at least one character a row).
std::vector<std::size_t> referenceRows(const FixedMetrics& metrics, const std::u32string& line, bool wrap, int width) {
    std::vector<std::size_t> starts{0};
    if (!wrap) return starts;
    const int limit = std::max(width, 1);
    const auto space = [](char32_t c) { return c == U' ' || c == U'\t'; };
    int x = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        if (space(line[i])) {
            x += referenceAdvance(metrics, line[i], x);
            ++i;
            continue;
        }
        std::size_t wordEnd = i;
        int wordWidth = 0;
        while (wordEnd < line.size() && !space(line[wordEnd])) wordWidth += referenceAdvance(metrics, line[wordEnd++], 0);
        if (x + wordWidth > limit && i > starts.back()) {
            starts.push_back(i);
            x = 0;
        }
        for (; i < wordEnd; ++i) {
            const int advance = referenceAdvance(metrics, line[i], 0);
            if (x + advance > limit && i > starts.back()) {
                starts.push_back(i);
                x = 0;
            }
            x += advance;
        }
    }
    return starts;
}

// The layout's rows of one line against the reference's, and its places for every offset of
// the line: a row's start is on that row, every offset lies within its row and is drawn where the
// reference puts it, Home and End stay on the row, and hitting a row anywhere gives an offset
// within it.
void compareRows(TextLayout& layout, const FixedMetrics& metrics, const Reference& reference, std::size_t lineIndex,
                 bool wrap, int width) {
    const std::u32string& text = reference.text;
    std::size_t begin = 0;
    for (std::size_t n = 0; n < lineIndex; ++n) begin = text.find(U'\n', begin) + 1;
    std::size_t end = std::min(text.find(U'\n', begin), text.size());
    if (end < text.size() && end > begin && text[end - 1] == U'\r') --end;
    const std::u32string line = text.substr(begin, end - begin);
    const std::vector<std::size_t> starts = referenceRows(metrics, line, wrap, width);
    // Byte offsets of the line's characters, counted once.
    std::vector<std::size_t> byteAt{reference.bytes(begin)};
    for (std::size_t i = begin; i < end; ++i) byteAt.push_back(byteAt.back() + std::string(knownOf(text[i]).utf8).size());
    const auto bytes = [&](std::size_t i) { return byteAt[i - begin]; };

    fuzz::require(layout.rowsOf(lineIndex) == starts.size(), "row counts agree");
    std::vector<TextLayout::Row> rows;
    for (std::size_t r = 0; r < starts.size(); ++r) {
        const TextLayout::Row got = layout.row({lineIndex, r});
        const std::size_t wantEnd = r + 1 < starts.size() ? begin + starts[r + 1] : end;
        fuzz::require(got.begin == bytes(begin + starts[r]) && got.end == bytes(wantEnd), "rows agree");
        fuzz::require(layout.placeOf(got.begin) == (TextLayout::Place{lineIndex, r}), "a row's start is on that row");
        for (const float x : {-1.f, 0.f, 9.f, 1e6f}) {
            const std::size_t hit = layout.offsetAt({lineIndex, r}, x);
            fuzz::require(hit >= got.begin && hit <= got.end, "a hit on a row stays in it");
        }
        rows.push_back(got);
    }
    for (std::size_t i = begin; i <= end; ++i) {
        const std::size_t offset = bytes(i);
        const TextLayout::Place place = layout.placeOf(offset);
        fuzz::require(place.line == lineIndex && place.row < rows.size(), "an offset is on its line");
        fuzz::require(offset >= rows[place.row].begin && offset <= rows[place.row].end, "an offset lies within its row");
        std::size_t want = 0;
        while (want + 1 < starts.size() && begin + starts[want + 1] <= i) ++want;
        fuzz::require(place.row == want, "an offset's row agrees");
        // Drawn where the row's characters before it end, tabs reaching their stops.
        int x = 0;
        for (std::size_t k = begin + starts[want]; k < i; ++k) x += referenceAdvance(metrics, text[k], x);
        fuzz::require(layout.xOf(offset) == static_cast<float>(x), "an offset is drawn where the reference puts it");
        // Home goes to the row's start; End to its end on a line's last row, otherwise to before
        // the row's last character so the caret stays on that row.
        fuzz::require(layout.rowHome(offset) == rows[want].begin, "Home goes to the row's start");
        const bool lastRow = want + 1 == starts.size();
        const std::size_t endAt = lastRow ? end : begin + starts[want + 1] - 1;
        fuzz::require(layout.rowEnd(offset) == bytes(endAt), "End stays on the row");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // LARKVANE_FUZZ_TRACE=1 prints every step, for reading a kept input.
    static const bool trace = std::getenv("LARKVANE_FUZZ_TRACE") != nullptr;
    FuzzedDataProvider input(data, size);
    const std::size_t limit = input.ConsumeIntegralInRange<std::size_t>(8, 200);
    TextBuffer buffer(limit);
    Reference reference;
    reference.limit = limit;
    {
        // A first text from the alphabet (a lone "\r" included), within the limit.
        std::u32string text;
        const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 40);
        for (std::size_t i = 0; i < count; ++i) {
            const Known& k = known[input.ConsumeIntegralInRange<std::size_t>(0, sizeof(known) / sizeof(known[0]) - 1)];
            if (encode(text + k.c).size() > limit) break;
            text.push_back(k.c);
        }
        fuzz::require(buffer.assign(encode(text)), "first text fits");
        reference.text = text;
    }
    TextModel model(buffer);
    compare(model, reference, buffer);
    FixedMetrics metrics;
    TextLayout layout(buffer, metrics);
    bool wrap = true;
    int width = 40;
    layout.setWrap(wrap, static_cast<float>(width));
    std::size_t steps = 0;

    using Edit = TextModel::Edit;
    using Step = TextModel::Step;
    while (input.remaining_bytes() > 0) {
        const int op = input.ConsumeIntegralInRange<int>(0, 24);
        Edit got = Edit::nothing;
        Edit want = Edit::nothing;
        bool edit = true;
        switch (op) {
        case 0:
        case 1: {
            const std::string raw = pieceString(input, 2);
            got = model.type(raw);
            want = reference.type(raw);
            break;
        }
        case 2:
            got = model.newline();
            want = reference.newline();
            break;
        case 3: {
            const std::string raw = pieceString(input, 8);
            got = model.insert(raw);
            want = reference.insert(raw);
            break;
        }
        case 4:
        case 5: {
            const bool word = input.ConsumeBool();
            got = model.eraseBack(word);
            want = reference.eraseBack(word);
            break;
        }
        case 6: {
            const bool word = input.ConsumeBool();
            got = model.eraseForward(word);
            want = reference.eraseForward(word);
            break;
        }
        case 7:
            got = model.eraseSelection();
            want = reference.eraseSelection();
            break;
        case 8:
        case 9: {
            const auto step = static_cast<Step>(input.ConsumeIntegralInRange<int>(0, 7));
            const bool extend = input.ConsumeBool();
            model.move(step, extend);
            reference.move(step, extend);
            edit = false;
            break;
        }
        case 10: {
            const std::size_t offset = input.ConsumeIntegralInRange<std::size_t>(0, limit + 2);
            const bool extend = input.ConsumeBool();
            model.moveTo(offset, extend);
            reference.groupOpen = false;
            reference.sel.caret = reference.indexOf(offset);
            if (!extend) reference.sel.anchor = reference.sel.caret;
            edit = false;
            break;
        }
        case 11: {
            const std::size_t a = input.ConsumeIntegralInRange<std::size_t>(0, limit + 2);
            const std::size_t c = input.ConsumeIntegralInRange<std::size_t>(0, limit + 2);
            model.select(a, c);
            reference.groupOpen = false;
            reference.sel = {reference.indexOf(a), reference.indexOf(c)};
            edit = false;
            break;
        }
        case 12:
            got = model.undo() ? Edit::applied : Edit::nothing;
            want = reference.undo() ? Edit::applied : Edit::nothing;
            break;
        case 13:
            got = model.redo() ? Edit::applied : Edit::nothing;
            want = reference.redo() ? Edit::applied : Edit::nothing;
            break;
        case 14: {
            const std::string needle = pieceString(input, 3);
            const TextModel::FindOptions options{input.ConsumeBool(), input.ConsumeBool()};
            const std::size_t from = input.ConsumeIntegralInRange<std::size_t>(0, reference.size());
            const bool backwards = input.ConsumeBool();
            const TextModel::Range found = model.find(needle, options, reference.bytes(from), backwards);
            std::u32string decoded;
            const bool matchable = reference.needleOf(needle, decoded);
            const std::size_t start = matchable ? reference.find(decoded, options, from, backwards) : std::u32string::npos;
            if (start == std::u32string::npos) {
                fuzz::require(found.empty(), "no match found where the reference has none");
            } else {
                fuzz::require(found.begin == reference.bytes(start) && found.end == reference.bytes(start + decoded.size()),
                              "find agrees");
            }
            std::vector<TextModel::Range> matches;
            model.findAll(needle, options, matches);
            const std::vector<std::size_t> all = matchable ? reference.all(decoded, options) : std::vector<std::size_t>{};
            fuzz::require(matches.size() == all.size(), "match counts agree");
            for (std::size_t i = 0; i < all.size(); ++i) {
                fuzz::require(matches[i].begin == reference.bytes(all[i]), "matches agree");
            }
            edit = false;
            break;
        }
        case 15: {
            const std::string needle = pieceString(input, 2);
            const std::string replacement = pieceString(input, 3);
            const TextModel::FindOptions options{input.ConsumeBool(), input.ConsumeBool()};
            got = model.replaceSelected(needle, replacement, options);
            want = reference.replaceSelected(needle, replacement, options);
            break;
        }
        case 16: {
            const std::string needle = pieceString(input, 2);
            const std::string replacement = pieceString(input, 3);
            const TextModel::FindOptions options{input.ConsumeBool(), input.ConsumeBool()};
            std::size_t gotCount = 0, wantCount = 0;
            got = model.replaceAll(needle, replacement, options, gotCount);
            want = reference.replaceAll(needle, replacement, options, wantCount);
            fuzz::require(gotCount == wantCount, "replace all counts agree");
            break;
        }
        case 17: {
            const std::size_t at = input.ConsumeIntegralInRange<std::size_t>(0, limit + 2);
            const bool line = input.ConsumeBool();
            if (line) {
                model.selectLineAt(at);
            } else {
                model.selectWordAt(at);
            }
            reference.groupOpen = false;
            const std::size_t i = reference.indexOf(at);
            const std::u32string& t = reference.text;
            if (line) {
                std::size_t b = i;
                while (b > 0 && t[b - 1] != U'\n') --b;
                std::size_t e = i;
                while (e < t.size() && t[e] != U'\n') ++e;
                if (e < t.size()) ++e;
                reference.sel = {b, e};
            } else {
                std::size_t q = i;
                const auto isBreak = [&](std::size_t k) { return t[k] == U'\n' || t[k] == U'\r'; };
                bool none = false;
                if (q == t.size() || isBreak(q)) {
                    if (q == 0 || isBreak(reference.previous(q))) {
                        none = true;
                    } else {
                        q = reference.previous(q);
                    }
                }
                if (none) {
                    reference.sel = {i, i};
                } else {
                    const auto isSpace = [&](char32_t c) { return c == U' ' || c == U'\t'; };
                    const char32_t c = t[q];
                    const auto same = [&](char32_t o) { return isWord(c) ? isWord(o) : isSpace(c) ? isSpace(o) : false; };
                    std::size_t b = q;
                    while (b > 0 && same(t[b - 1])) --b;
                    std::size_t e = q + 1;
                    while (e < t.size() && same(t[e])) ++e;
                    reference.sel = {b, e};
                }
            }
            edit = false;
            break;
        }
        case 18:
            model.forget();
            reference.steps.clear();
            reference.done = 0;
            reference.groupOpen = false;
            reference.sel = {};
            fuzz::require(model.historyBytes() == 0, "forget gives the history's pages back");
            edit = false;
            break;
        case 19: {
            const bool on = input.ConsumeBool();
            model.setReadOnly(on);
            reference.readOnly = on;
            edit = false;
            break;
        }
        case 20:
        case 21: {
            // Past the model: a new text (20), or an edit someone else made (21). Either way the
            // history goes; a new text puts the caret at its start, an edit keeps it in the text.
            std::u32string with;
            const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 6);
            for (std::size_t i = 0; i < count; ++i) {
                with.push_back(known[input.ConsumeIntegralInRange<std::size_t>(0, sizeof(known) / sizeof(known[0]) - 1)].c);
            }
            std::u32string changed = with;
            std::size_t from = 0, to = 0;
            if (op == 21) {
                from = input.ConsumeIntegralInRange<std::size_t>(0, reference.size());
                to = input.ConsumeIntegralInRange<std::size_t>(from, reference.size());
                changed = reference.text;
                changed.replace(from, to - from, with);
            }
            if (encode(changed).size() > limit) {
                edit = false;
                break;
            }
            const std::size_t caretBytes = reference.bytes(reference.sel.caret);
            const std::size_t anchorBytes = reference.bytes(reference.sel.anchor);
            if (op == 20) {
                fuzz::require(buffer.assign(encode(changed)), "new text fits");
            } else {
                fuzz::require(buffer.replace(reference.bytes(from), reference.bytes(to) - reference.bytes(from), encode(with)),
                              "outside edit fits");
            }
            reference.text = changed;
            reference.steps.clear();
            reference.done = 0;
            reference.groupOpen = false;
            if (op == 20) {
                reference.sel = {};
            } else {
                reference.sel = {reference.indexOf(anchorBytes), reference.indexOf(caretBytes)};
            }
            edit = false;
            break;
        }
        case 22:
            // Wrap off, or a width from narrower than any character to several words.
            wrap = input.ConsumeBool();
            width = input.ConsumeIntegralInRange<int>(0, 80);
            layout.setWrap(wrap, static_cast<float>(width));
            edit = false;
            break;
        case 23:
            metrics.space = input.ConsumeIntegralInRange<int>(0, 9);
            layout.metricsChanged();
            edit = false;
            break;
        case 24: {
            const std::size_t lines = static_cast<std::size_t>(std::count(reference.text.begin(), reference.text.end(), U'\n')) + 1;
            compareRows(layout, metrics, reference, input.ConsumeIntegralInRange<std::size_t>(0, lines - 1), wrap, width);
            edit = false;
            break;
        }
        }
        if (trace) {
            std::fprintf(stderr, "op %d got %d want %d: \"%s\" caret %zu anchor %zu\n", op, static_cast<int>(got),
                         static_cast<int>(want), buffer.text().c_str(), model.caret(), model.anchor());
        }
        if (edit) fuzz::require(got == want, "edit results agree");
        compare(model, reference, buffer);
        // The caret's line and one more: the others stay as the layout last left them, estimated
        // or cached, for later edits and questions to find.
        const auto lineAt = [&](std::size_t index) {
            return static_cast<std::size_t>(std::count(reference.text.begin(), reference.text.begin() + static_cast<std::ptrdiff_t>(index), U'\n'));
        };
        compareRows(layout, metrics, reference, lineAt(reference.sel.caret), wrap, width);
        const std::size_t lines = lineAt(reference.size()) + 1;
        compareRows(layout, metrics, reference, (++steps * 7919) % lines, wrap, width);
    }
    return 0;
}
