/*
 * Checks how text is wrapped into visual rows and how offsets, rows and x positions map to each
 * other. With characters of fixed width the expected rows can be worked out by hand, 60 pixels
 * being six letters. A small fixture ties metrics, buffer and layout together; tests edit the
 * buffer directly and the layout has to notice by itself, while a change of metrics must be
 * announced to it. Other tests cover the scroll position, lazy layout of long texts and agreement
 * with a layout made from scratch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/TextLayout.h"

namespace {

// Every character 10 pixels wide, ideographs and kana 20, rows 20 high.
class FixedMetrics final : public TextMetrics {
public:
    // The wide range has a fixed width: changing perCharacter scales the other characters and
    // leaves these at 20.
    float advance(char32_t c) const override { return c >= 0x2e80 && c < 0xa000 ? 20.f : perCharacter; }
    float rowHeight() const override { return 20.f; }
    float perCharacter = 10.f;
};

struct Laid {
    // The layout is built from the other two members, so they must be declared before it. The
    // limit of 1 MiB has to hold the largest text used here, about 989,000 bytes.
    explicit Laid(const std::string& text, float width, bool wrap = true) : buffer(1 << 20), layout(buffer, metrics) {
        EXPECT_TRUE(buffer.assign(text));
        layout.setWrap(wrap, width);
    }
    // Every row's text, line after line.
    std::vector<std::string> rows() {
        // Rows are cut at their begin and end, so the strings keep the spaces a row broke after
        // but not the line break.
        std::vector<std::string> out;
        for (std::size_t line = 0; line < buffer.lineCount(); ++line) {
            for (std::size_t r = 0; r < layout.rowsOf(line); ++r) {
                const TextLayout::Row row = layout.row({line, r});
                out.push_back(std::string(buffer.view().substr(row.begin, row.end - row.begin)));
            }
        }
        return out;
    }
    FixedMetrics metrics;
    TextBuffer buffer;
    TextLayout layout;
};

using Rows = std::vector<std::string>;

TEST(TextLayoutTest, WrapsAtWordEndsAndBreaksWordsLongerThanARow) {
    struct Case {
        const char* name;
        std::string text;
        float width;
        Rows rows;
    };
    // The two tab cases pin the first stop above 30 and at most 40 pixels: in "\tab" two letters
    // no longer fit in 50 after it, in "ab\tc" one still does. The 4-pixel case shows that a row
    // takes at least one character, without which wrapping would make no progress.
    const Case cases[] = {
        {"two words", "hello world", 60.f, {"hello ", "world"}},
        {"fits exactly", "hello", 50.f, {"hello"}},
        {"a long word", "abcdefghijkl", 50.f, {"abcde", "fghij", "kl"}},
        {"long word between short ones", "a verylongword here", 50.f, {"a ", "veryl", "ongwo", "rd ", "here"}},
        {"spaces hang past the end", "ab     cd", 30.f, {"ab     ", "cd"}},
        {"CRLF lines end before the pair", "ab cd\r\nef", 30.f, {"ab ", "cd", "ef"}},
        {"empty lines", "a\n\nb\n", 50.f, {"a", "", "b", ""}},
        {"tab to the next stop", "\tab", 50.f, {"\t", "ab"}},
        {"tab stops count from the row start", "ab\tc", 50.f, {"ab\tc"}},
        {"wide characters", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x83\x86\xe3\x82\xad", 50.f,
         {"\xe6\x97\xa5\xe6\x9c\xac", "\xe8\xaa\x9e\xe3\x83\x86", "\xe3\x82\xad"}},
        {"a row narrower than one character", "abc", 4.f, {"a", "b", "c"}},
        {"bytes that are not UTF-8 are characters", "ab\xff\xfe" "cd", 30.f, {"ab\xff", "\xfe" "cd"}},
    };
    for (const Case& c : cases) {
        Laid laid(c.text, c.width);
        EXPECT_EQ(laid.rows(), c.rows) << c.name;
    }
}

TEST(TextLayoutTest, WithoutWrapEachLineIsOneRow) {
    Laid laid("a verylongword here\r\nsecond line\n", 50.f, false);
    EXPECT_EQ(laid.rows(), (Rows{"a verylongword here", "second line", ""}));
    EXPECT_EQ(laid.layout.totalRows(), 3u);
    laid.layout.setWrap(true, 50.f);
    // Five rows as in the wrapping table, then "secon", "d " and "line", then one row for the
    // empty last line.
    EXPECT_EQ(laid.rows().size(), 5u + 3u + 1u);
}

TEST(TextLayoutTest, HitTestingAndPlacesAtTheEdges) {
    // "hello " [0,6) and "world" [6,11) of line 0, then "x\xc3\xa9y" [12,16).
    Laid laid("hello world\nx\xc3\xa9y", 60.f);
    struct Hit {
        TextLayout::Place place;
        float x;
        std::size_t offset;
    };
    // Boundaries are judged by the middle of a character: in "x\xc3\xa9y" the second one spans 10
    // to 20, so x 14 gives its start, 13, and x 16 its end, 15.
    const Hit hits[] = {
        {{0, 0}, -5.f, 0},      // left of the row
        {{0, 0}, 4.9f, 0},      // before the middle of the first character
        {{0, 0}, 5.f, 1},       // its middle goes to the next boundary
        {{0, 0}, 1000.f, 5},    // past a wrapped row: before the space it broke after
        {{0, 1}, 1000.f, 11},   // past the line's last row: its end
        {{1, 0}, 14.f, 12 + 1}, // onto the two-byte character
        {{1, 0}, 16.f, 12 + 3}, // past it, never inside it
        {{1, 0}, 25.f, 16},
        {{7, 9}, 0.f, 12},      // a place past the text is its last row
    };
    for (const Hit& hit : hits) {
        EXPECT_EQ(laid.layout.offsetAt(hit.place, hit.x), hit.offset) << hit.place.line << ":" << hit.place.row << " x " << hit.x;
    }
    struct Where {
        std::size_t offset;
        TextLayout::Place place;
        float x;
    };
    // Offset 6 is both the end of "hello " and the start of "world"; it belongs to the later row,
    // at x 0. Offset 15 is at 20 because two characters precede it, not three bytes. Offset 99 is
    // taken as the text's end, 16.
    const Where wheres[] = {
        {0, {0, 0}, 0.f}, {5, {0, 0}, 50.f}, {6, {0, 1}, 0.f}, {11, {0, 1}, 50.f},
        {12, {1, 0}, 0.f}, {15, {1, 0}, 20.f}, {16, {1, 0}, 30.f}, {99, {1, 0}, 30.f},
    };
    for (const Where& w : wheres) {
        EXPECT_EQ(laid.layout.placeOf(w.offset), w.place) << w.offset;
        EXPECT_FLOAT_EQ(laid.layout.xOf(w.offset), w.x) << w.offset;
    }

    Laid crlf("ab\r\ncd", 100.f);
    EXPECT_EQ(crlf.layout.placeOf(3), (TextLayout::Place{0, 0})) << "between CR and LF is the line's end";
    EXPECT_FLOAT_EQ(crlf.layout.xOf(3), 20.f);
}

TEST(TextLayoutTest, VisualRowMovesKeepTheWantedColumn) {
    // Rows: "hello " [0,6), "world " [6,12), "again" [12,17), then "xy" [18,20).
    Laid laid("hello world again\nxy", 60.f);
    TextLayout& layout = laid.layout;
    EXPECT_EQ(layout.rowHome(8), 6u);
    // 11 and not 12: offset 12 is the start of the next row, so the caret would jump down a row.
    EXPECT_EQ(layout.rowEnd(8), 11u) << "End stays on a wrapped row";
    EXPECT_EQ(layout.rowEnd(14), 17u);
    EXPECT_EQ(layout.rowHome(19), 18u);
    EXPECT_EQ(layout.rowEnd(18), 20u);
    struct Move {
        std::size_t from;
        std::ptrdiff_t rows;
        float wantedX;
        std::size_t to;
    };
    // The caller passes the wanted x, so going through a shorter row does not lose it. A move that
    // starts on the edge row goes to the text's very start or end, but one that reaches the first
    // row on its way stops there in the wanted column: x 10 gives offset 1.
    const Move moves[] = {
        {2, 1, 20.f, 8},     // down a wrapped row
        {8, 1, 20.f, 14},
        {14, 1, 20.f, 20},   // into the next line
        {19, 1, 10.f, 20},   // down from the last row: the text's end
        {3, -1, 30.f, 0},    // up from the first row: the text's start
        {11, 1, 50.f, 17},   // a shorter row: its end
        {17, -1, 50.f, 11},  // back up, the wanted column kept
        {2, 3, 20.f, 20},    // a page down
        {19, -10, 10.f, 1},  // a page up past the start stops at the first row
    };
    for (const Move& m : moves) EXPECT_EQ(layout.verticalMove(m.from, m.rows, m.wantedX), m.to) << m.from << " by " << m.rows;
}

std::string paragraphs(int n) {
    std::string text;
    // The break after the last paragraph adds an empty line, so n paragraphs make n + 1 lines.
    for (int i = 0; i < n; ++i) text += "paragraph " + std::to_string(i) + " has a few words to wrap over rows\n";
    return text;
}

TEST(TextLayoutTest, LaysOutOnlyTheLinesItIsAskedAbout) {
    Laid laid(paragraphs(20000), 120.f);
    TextLayout& layout = laid.layout;
    layout.setTop({10000, 0});
    // At 12 characters a row a paragraph takes five rows, so 40 rows cross about eight lines, far
    // below the bound of 60.
    const TextLayout::Place lower = layout.stepRows(layout.top(), 40);
    EXPECT_GT(lower.line, 10000u);
    EXPECT_LT(layout.laidOutLines(), 60u) << "only the rows stepped over are wrapped";

    // Estimated rows are refined as lines are laid out: close to the real count, then exact.
    const std::size_t estimated = layout.totalRows();
    std::size_t exact = 0;
    // Asking for the rows of a line lays it out, so after this loop no estimate is left in the
    // total.
    for (std::size_t line = 0; line < laid.buffer.lineCount(); ++line) exact += layout.rowsOf(line);
    EXPECT_EQ(layout.totalRows(), exact);
    // A row index and its place agree.
    for (std::size_t index : {0u, 1u, 77u, 40000u, 123456u}) {
        const TextLayout::Place place = layout.placeAtIndex(index);
        // The rows number 20000 * 5 + 1 = 100001, so index 123456 is past the end and must come
        // back as the last row, 100000.
        EXPECT_EQ(layout.rowIndex(place), std::min<std::size_t>(index, exact - 1)) << index;
    }
    EXPECT_NEAR(static_cast<double>(estimated), static_cast<double>(exact), exact * 0.2);
    // Measured with every line laid out, the most there is to keep for this text.
    EXPECT_LT(layout.bytesKept(), 2u << 20);
}

TEST(TextLayoutTest, EditsAreFollowedAsAFreshLayoutWouldSeeThem) {
    struct Edit {
        const char* name;
        std::size_t at, count;
        std::string with;
    };
    const Edit edits[] = {
        {"typing in a line", 30, 0, "some more words in here"},
        {"a line break", 5, 0, "\n"},
        {"several lines pasted", 100, 0, "one\ntwo words\nthree words wrapped over rows\n"},
        {"lines removed", 40, 120, ""},
        {"the first line emptied", 0, 10, ""},
        {"a line break removed", 0, 1, ""},
        {"before everything", 0, 0, "start "},
    };
    // The edits pile up on this one layout, so an error left by one of them would also show in the
    // rows after the next.
    Laid followed(paragraphs(12), 120.f);
    followed.layout.setTop({6, 1});
    // Lays out every line beforehand, so that rows kept from before an edit would be caught if
    // they were stale.
    static_cast<void>(followed.rows());
    for (const Edit& e : edits) {
        const std::size_t at = std::min(e.at, followed.buffer.size());
        ASSERT_TRUE(followed.buffer.replace(at, std::min(e.count, followed.buffer.size() - at), e.with)) << e.name;
        // Built from the edited text alone, with no earlier rows to carry over.
        Laid fresh(followed.buffer.text(), 120.f);
        EXPECT_EQ(followed.rows(), fresh.rows()) << e.name;
        EXPECT_EQ(followed.layout.totalRows(), fresh.layout.totalRows()) << e.name;
    }
}

TEST(TextLayoutTest, TheTopMovesWithItsTextAndRevealScrollsTheFewestRows) {
    Laid laid(paragraphs(50), 2000.f);  // one row per line
    TextLayout& layout = laid.layout;
    layout.setTop({20, 0});
    ASSERT_TRUE(laid.buffer.replace(0, 0, "new\nlines\n"));
    EXPECT_EQ(layout.top(), (TextLayout::Place{22, 0})) << "lines added above push the top down";
    ASSERT_TRUE(laid.buffer.replace(laid.buffer.lineBegin(30), 5, "x"));
    EXPECT_EQ(layout.top(), (TextLayout::Place{22, 0})) << "an edit below leaves it";

    const auto lineStart = [&](std::size_t line) { return laid.buffer.lineBegin(line); };
    layout.reveal(lineStart(25), 10);
    EXPECT_EQ(layout.top().line, 22u) << "in view: no scroll";
    layout.reveal(lineStart(35), 10);
    EXPECT_EQ(layout.top().line, 26u) << "below: the row becomes the last in view";
    layout.reveal(lineStart(3), 10);
    EXPECT_EQ(layout.top().line, 3u) << "above: the row becomes the first";

    ASSERT_TRUE(laid.buffer.assign("a new text"));
    EXPECT_EQ(layout.top(), (TextLayout::Place{0, 0})) << "a new text starts at its top";
}

TEST(TextLayoutTest, NewMetricsAndWidthsLayOutAgain) {
    Laid laid("hello world", 60.f);
    EXPECT_EQ(laid.rows().size(), 2u);
    laid.metrics.perCharacter = 5.f;
    laid.layout.metricsChanged();
    // 11 characters of 5 pixels take 55 of the 60, so the text that needed two rows fits in one.
    EXPECT_EQ(laid.rows(), (Rows{"hello world"}));
    laid.layout.setWrap(true, 30.f);
    EXPECT_EQ(laid.rows(), (Rows{"hello ", "world"}));
    laid.metrics.perCharacter = 0.f;  // a zoom at zero still lays out
    laid.layout.metricsChanged();
    EXPECT_EQ(laid.rows().size(), 1u);
}

}  // namespace
