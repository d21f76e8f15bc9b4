/*
 * Runs the text widget one frame at a time. show() first fixes the geometry, font and wrap width,
 * then applies a pending restore, lets the pointer and then the keys act on the model, scrolls,
 * and draws last. That order matters because hit tests, row counts and scrolling all ask the
 * layout, which must already measure with this frame's font and width. Input handlers report
 * through caretMoved, which decides whether the view follows the caret. Rectangles of the scroll
 * thumb are left by one frame's drawing for the next frame's pointer handling.
 */
#include "documents/TextEditor.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "documents/Utf8Step.h"
#include "platform/Clipboard.h"
#include "platform/SecretBytes.h"
#include "ui/GlyphWants.h"
#include "ui/Keystrokes.h"
#include "ui/PasteRefusal.h"
#include "ui/SolidFill.h"

namespace {

// Rows the wheel scrolls per notch.
constexpr float wheelRows = 3.f;
// The smallest text the layout is given, whatever the zoom: rows never shrink to nothing.
constexpr float smallestPixels = 4.f;
constexpr float caretWidth = 2.f;
// A floor in pixels, so the thumb of a very long text can still be grabbed.
constexpr float smallestThumb = 24.f;

const ImU32 matchColour = IM_COL32(230, 190, 60, 90);
const ImU32 caretColour = IM_COL32(235, 240, 240, 255);

bool contains(const sf::FloatRect& box, ImVec2 point) { return box.contains(point.x, point.y); }

}  // namespace

// The font answers in units of its own baked size, so the result is multiplied by scale to match
// the size on screen. Without a font, half the pixel size stands in (25 gives 12.5), which keeps
// widths above zero. A code point the font type can't hold is measured as U+FFFD, the same
// character draw() puts in its place, so carets and glyphs stay aligned.
float ImGuiFontMetrics::advance(char32_t codePoint) const {
    if (current == nullptr) return pixels / 2.f;
    if (codePoint > IM_UNICODE_CODEPOINT_MAX) codePoint = 0xfffd;
    return current->GetCharAdvance(static_cast<ImWchar>(codePoint)) * scale;
}

// Takes over the font and size for later measuring and tells whether anything differs, so that
// followMetrics makes the layout measure again on a real change and not every frame.
bool ImGuiFontMetrics::use(const ImFont* font, float size) {
    // Clamped before the comparison: sizes 2 and 3 both count as 4, and going from one to the
    // other is no change.
    size = std::max(size, smallestPixels);
    // A rebuilt atlas may hand out its font at the same address: the glyphs it holds tell.
    const int glyphCount = font != nullptr ? font->Glyphs.Size : 0;
    if (font == current && size == pixels && glyphCount == glyphs) return false;
    current = font;
    pixels = size;
    glyphs = glyphCount;
    // A font baked at 20 and shown at 25 gives 1.25. A missing font or a size of zero gives 1,
    // which avoids the division.
    scale = font != nullptr && font->FontSize > 0.f ? size / font->FontSize : 1.f;
    return true;
}

// The layout is handed metrics, so metrics has to stay declared before rows in the class: members
// are built in declaration order.
TextEditor::TextEditor(TextBuffer& text) : buffer(text), editing(text), rows(text, metrics) {}

// The metrics hold a size of zero until the first frame sets one; the floor of 1 keeps the
// divisions by this value finite.
float TextEditor::rowHeight() const { return std::max(metrics.rowHeight(), 1.f); }

// Counts whole rows between the two paddings: an area 212 high leaves 200, which is 8 rows of 25.
// The result is at least 1, so callers may subtract one from it and a page always has a length.
std::size_t TextEditor::visibleRows() const {
    const float height = area.height - 2.f * padding;
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(height / rowHeight())));
}

// Only notes the wish, since the row of an offset depends on the next frame's font and width. A
// second call before that frame replaces the first.
void TextEditor::reveal(std::size_t offset) {
    revealPending = true;
    revealOffset = offset;
}

void TextEditor::followMetrics(const Input& input) {
    if (metrics.use(input.font, input.pixels)) rows.metricsChanged();
}

// The steps depend on their order: metrics and wrap width settle where rows break, and only then
// can a restored place, a click or a scroll be turned into rows.
TextEditor::Outcome TextEditor::show(const Input& input, float bottom) {
    Outcome outcome;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 room = ImGui::GetContentRegionAvail();
    area = {origin.x, origin.y, std::max(room.x, 1.f), std::max(bottom - origin.y, 1.f)};
    scrollTrack = {area.left + area.width - scrollBarWidth, area.top, scrollBarWidth, area.height};
    followMetrics(input);
    // The scroll bar's width is taken off whether or not the bar shows. Otherwise its appearance
    // would narrow the text, wrap it anew and change the row count that decides if it shows.
    rows.setWrap(wrapOn, std::max(area.width - scrollBarWidth - 2.f * padding, 1.f));
    // Comes before the revision check because it marks the revision as seen, so a restored place
    // isn't treated as a newly opened text.
    if (restorePending) applyRestore();
    // seenRevision starts with every bit set, so the first frame lands here too, even for a buffer
    // whose count is still 0. Edits don't change the revision and so keep the drag and the
    // horizontal scroll.
    if (buffer.revision() != seenRevision) {
        // A text opened or brought back: typing goes into it without a click.
        seenRevision = buffer.revision();
        hasFocus = true;
        scrollX = 0.f;
        wantedX = -1.f;
        selecting = draggingThumb = false;
    }
    caretMoved = false;
    const std::uint64_t changesBefore = buffer.changes();
    // The pointer goes before the keys: a click that gives focus already lets this frame's typing
    // in, at the place clicked.
    takePointer(input);
    if (input.pointer && ImGui::GetIO().MouseWheel != 0.f && ImGui::GetIO().KeyCtrl &&
        contains(area, ImGui::GetIO().MousePos)) {
        outcome.zoomNotches = ImGui::GetIO().MouseWheel;
    }
    takeKeys(input, outcome);
    // Done after the input so it wins over a wheel turn, and before the caret check below, so a
    // caret moved in the same frame has the last word on the view.
    if (revealPending) {
        revealPending = false;
        rows.reveal(revealOffset, visibleRows());
    }
    // Only a moved caret pulls the view along. Wheel and thumb scrolling leave the flag unset, so
    // the user can look elsewhere without being dragged back.
    if (caretMoved) keepCaretInView();
    // The caret shows at once where it went, where the text changed, where typing came back.
    if (caretMoved || buffer.changes() != changesBefore || (hasFocus && !focusShown)) blink.restart(input.now);
    focusShown = hasFocus;
    draw(input);
    return outcome;
}

// Measures from the top row, so an offset outside the view gets a point outside the area: row 3
// with row 5 on top lies two rows above the first one.
sf::Vector2f TextEditor::pointOf(std::size_t offset) {
    const TextLayout::Place at = rows.placeOf(offset);
    // Signed on purpose: the row may be above the top one, and unsigned subtraction would wrap
    // around.
    const std::ptrdiff_t rowsDown = static_cast<std::ptrdiff_t>(rows.rowIndex(at)) -
                                    static_cast<std::ptrdiff_t>(rows.rowIndex(rows.top()));
    return {area.left + padding - scrollX + rows.xOf(offset),
            area.top + padding + static_cast<float>(rowsDown) * rowHeight()};
}

std::size_t TextEditor::offsetAt(sf::Vector2f point) {
    // The padding above the first row counts as that row.
    const float down = std::max((point.y - area.top - padding) / rowHeight(), 0.f);
    // Truncation picks the row the point is in: 2.7 rows down is the second row below the top one.
    const auto steps = static_cast<std::size_t>(down);
    const TextLayout::Place top = rows.top();
    const TextLayout::Place place = rows.stepRows(top, static_cast<std::ptrdiff_t>(steps));
    // Below the last row: the text's end.
    if (rows.rowIndex(place) - rows.rowIndex(top) < steps) return buffer.size();
    // Undoes the shift by padding and horizontal scroll that pointOf applies.
    return rows.offsetAt(place, point.x - area.left - padding + scrollX);
}

void TextEditor::moveCaret(std::size_t offset, bool extend) {
    editing.moveTo(offset, extend);
    caretMoved = true;
}

// Positive counts go down the text, negative ones up. Only the way down needs the extra limit, as
// stepping back ends at the first row by itself.
void TextEditor::scrollRows(std::ptrdiff_t count) {
    TextLayout::Place top = rows.stepRows(rows.top(), count);
    if (count > 0) {
        // The last row stops at the bottom of the view.
        const std::size_t lastLine = buffer.lineCount() - 1;
        const TextLayout::Place last{lastLine, rows.rowsOf(lastLine) - 1};
        // The furthest top row that still fills the view: with 100 rows and 20 visible, the last
        // row is index 99 and the lowest top is 99 - 19 = 80.
        const TextLayout::Place lowest = rows.stepRows(last, -static_cast<std::ptrdiff_t>(visibleRows() - 1));
        // Taking the later of lowest and the present top means a view already further down, as a
        // restore can leave it, stays put instead of jumping up on a scroll down.
        if (rows.rowIndex(top) > rows.rowIndex(lowest)) top = std::max(lowest, rows.top(), [this](auto a, auto b) {
            return rows.rowIndex(a) < rows.rowIndex(b);
        });
    }
    rows.setTop(top);
}

// Rows are brought in by the layout; sideways movement is handled here and exists only without
// wrap, so wrapping resets it to zero.
void TextEditor::keepCaretInView() {
    const std::size_t caret = editing.caret();
    rows.reveal(caret, visibleRows());
    if (wrapOn) {
        scrollX = 0.f;
        return;
    }
    const float width = area.width - scrollBarWidth - 2.f * padding;
    const float x = rows.xOf(caret);
    if (x < scrollX) scrollX = std::max(0.f, x - width / 4.f);
    // Leaves the caret three quarters across, so typing on doesn't scroll at every character. With
    // a width of 400 and a caret at 500, scrollX becomes 200 and the caret shows at 300. Going
    // left, the line above leaves it a quarter across in the same way.
    if (x > scrollX + width - caretWidth) scrollX = x - width * 3.f / 4.f;
}

// Turns the pointer's state into scrolling, caret moves and drags. A drag lasts over frames
// through selecting or draggingThumb, and both end when the button is up or the pointer is taken
// away, wherever the mouse is then.
void TextEditor::takePointer(const Input& input) {
    ImGuiIO& io = ImGui::GetIO();
    if (!io.MouseDown[ImGuiMouseButton_Left]) selecting = draggingThumb = false;
    if (!input.pointer) {
        selecting = draggingThumb = false;
        return;
    }
    const ImVec2 mouse = io.MousePos;
    const bool ignored = contains(input.ignoredBox, mouse);
    // The text area includes the strip under the scroll bar, so the bar is tested first and
    // overText excludes it. A hidden bar leaves its strip to the text.
    const bool overBar = !ignored && scrollBarShown && contains(scrollTrack, mouse);
    const bool overText = !ignored && !overBar && contains(area, mouse);

    // A positive wheel value means up, hence the minus: one notch up is -3 rows. With Ctrl held
    // the wheel is left for show() to report as zoom.
    if (io.MouseWheel != 0.f && (overText || overBar) && !io.KeyCtrl) {
        scrollRows(static_cast<std::ptrdiff_t>(std::lround(-io.MouseWheel * wheelRows)));
    }
    if (io.MouseWheelH != 0.f && (overText || overBar) && !wrapOn) {
        scrollX = std::max(0.f, scrollX - io.MouseWheelH * metrics.advance(' ') * 8.f);
    }

    const sf::Vector2f point(mouse.x, mouse.y);
    if (io.MouseClicked[ImGuiMouseButton_Left]) {
        if (overBar) {
            if (contains(scrollThumb, mouse)) {
                draggingThumb = true;
                // Remembers how far below the thumb's top it was taken, so the thumb doesn't jump
                // to the pointer when the drag starts.
                thumbGrab = mouse.y - scrollThumb.top;
            } else {
                // A press on the track beside the thumb moves one view towards the pointer.
                const auto page = static_cast<std::ptrdiff_t>(visibleRows());
                scrollRows(mouse.y < scrollThumb.top ? -page : page);
            }
        } else if (overText) {
            hasFocus = true;
            wantedX = -1.f;
            const std::size_t at = offsetAt(point);
            const int clicks = io.MouseClickedCount[ImGuiMouseButton_Left];
            // A fourth or later quick click still counts as a line selection. For double and
            // triple clicks selecting stays off, so small movements before the release don't
            // replace the word or line just selected.
            if (clicks >= 3) {
                editing.selectLineAt(at);
            } else if (clicks == 2) {
                editing.selectWordAt(at);
            } else {
                moveCaret(at, io.KeyShift);
                selecting = true;
            }
        } else if (!ignored) {
            // A click anywhere else in the window takes the typing away from the text.
            hasFocus = false;
        }
    }
    if (io.MouseClicked[ImGuiMouseButton_Right] && overText) {
        hasFocus = true;
        // A right click outside the selection moves the caret there: a menu's insert goes where it was made.
        const std::size_t at = offsetAt(point);
        const TextModel::Range selected = editing.selection();
        // Both ends of the selection count as inside, so a right click exactly at its end keeps
        // it.
        if (selected.empty() || at < selected.begin || at > selected.end) moveCaret(at, false);
    }
    // The frame of the press itself is left out, because the caret was already placed above and
    // Shift was taken into account there.
    if (selecting && io.MouseDown[ImGuiMouseButton_Left] && !io.MouseClicked[ImGuiMouseButton_Left]) {
        // Dragging past the text's top or bottom scrolls it, a row a frame.
        if (mouse.y < area.top) scrollRows(-1);
        if (mouse.y > area.top + area.height) scrollRows(1);
        // Keeps the point on a row inside the area even when the mouse is beyond it; the 1 is
        // taken off because the bottom edge itself is already outside.
        const float y = std::clamp(mouse.y, area.top, area.top + area.height - 1.f);
        // Calls the model directly and not moveCaret, so caretMoved stays unset and the view moves
        // only by the one row a frame above.
        editing.moveTo(offsetAt({mouse.x, y}), true);
    }
    if (draggingThumb && io.MouseDown[ImGuiMouseButton_Left]) {
        const std::size_t total = rows.totalRows();
        const std::size_t visible = visibleRows();
        const float span = scrollTrack.height - scrollThumb.height;
        if (total > visible && span > 0.f) {
            // The thumb's position as a share of its travel, from 0 at the top to 1 at the bottom.
            // With 120 rows and 20 visible, a share of 0.5 puts row 50 on top; this is the reverse
            // of the placing in drawScrollBar.
            const float share = std::clamp((mouse.y - thumbGrab - scrollTrack.top) / span, 0.f, 1.f);
            rows.setTop(rows.placeAtIndex(static_cast<std::size_t>(std::lround(share * static_cast<float>(total - visible)))));
        }
    }
}

// Typed text and key presses arrive apart, and each press knows how many bytes of text came before
// it. Weaving them together keeps the user's order: "ab", Left, "c" gives "acb" and not "abc" with
// a moved caret.
void TextEditor::takeKeys(const Input& input, Outcome& outcome) {
    if (!hasFocus || input.keys == nullptr) return;
    const std::string_view typed = input.keys->text().view();
    std::size_t done = 0;
    const auto typeUpTo = [&](std::size_t end) {
        // With nothing new to type, the caret isn't reported as moved and wantedX survives for a
        // run of Up and Down.
        if (end <= done) return;
        // A character at a time, as typed: the history groups typing by word.
        while (done < end) {
            const std::size_t length = utf8Step(typed.data() + done, end - done).length;
            const TextModel::Edit result = editing.type(typed.substr(done, length));
            refuse(result, outcome, length);
            done += length;
        }
        caretMoved = true;
        wantedX = -1.f;
    };
    for (const Keystroke& press : input.keys->keys()) {
        typeUpTo(std::min(press.textBefore, typed.size()));
        if (key(press, input, outcome)) caretMoved = true;
    }
    // What was typed after the last key press, or the whole text when there was none.
    typeUpTo(typed.size());
}

// Words only the refusal for length; other results pass without a message. When several characters
// of one frame are refused, the last one's message stands.
void TextEditor::refuse(TextModel::Edit result, Outcome& outcome, std::size_t bytes) {
    if (result != TextModel::Edit::tooLong) return;
    outcome.refusal = "Not typed: " + std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") +
                      " would pass the document's limit of " + std::to_string(buffer.limit()) + " bytes";
}

// Runs one press against the model. The lambdas share the bookkeeping: each but vertical clears
// wantedX, and the returned value becomes caretMoved, so returning false leaves the view where it
// is.
bool TextEditor::key(const Keystroke& press, const Input& input, Outcome& outcome) {
    using Key = sf::Keyboard::Key;
    using Step = TextModel::Step;
    const bool shift = press.shift;
    const bool control = press.control;
    if (press.alt && !control) return false;
    const auto step = [&](Step s) {
        editing.move(s, shift);
        wantedX = -1.f;
        return true;
    };
    const auto to = [&](std::size_t offset) {
        editing.moveTo(offset, shift);
        wantedX = -1.f;
        return true;
    };
    const auto vertical = [&](std::ptrdiff_t count) {
        const std::size_t caret = editing.caret();
        // From x 300, Down into a row that ends at 80 puts the caret at 80, but the next Down aims
        // at 300 again, because the first x is kept and not the one reached.
        const float x = wantedX >= 0.f ? wantedX : rows.xOf(caret);
        editing.moveTo(rows.verticalMove(caret, count, x), shift);
        wantedX = x;
        return true;
    };
    const auto edited = [&](TextModel::Edit result) {
        refuse(result, outcome, 1);
        wantedX = -1.f;
        // A refused edit moved nothing, so it doesn't scroll to the caret.
        return result == TextModel::Edit::applied;
    };
    switch (press.key) {
        case Key::Left: return step(control ? Step::wordBack : Step::characterBack);
        case Key::Right: return step(control ? Step::wordForward : Step::characterForward);
        case Key::Up: return !control && vertical(-1);
        case Key::Down: return !control && vertical(1);
        case Key::PageUp:
        case Key::PageDown: {
            if (control) return false;
            const auto page = static_cast<std::ptrdiff_t>(visibleRows());
            const std::ptrdiff_t count = press.key == Key::PageUp ? -page : page;
            // The view goes first and the caret follows by the same number of rows, so the caret
            // keeps its height on the screen where the text is long enough.
            scrollRows(count);
            return vertical(count);
        }
        case Key::Home: return control ? step(Step::textStart) : to(rows.rowHome(editing.caret()));
        case Key::End: return control ? step(Step::textEnd) : to(rows.rowEnd(editing.caret()));
        case Key::Backspace: return edited(editing.eraseBack(control));
        case Key::Delete:
            if (shift && !control) {  // Shift+Delete: cut
                // Copied before the erase, since the selected text is read from the buffer.
                copy(input.clipboard);
                return edited(editing.eraseSelection());
            }
            return edited(editing.eraseForward(control));
        case Key::Enter: return edited(editing.newline());
        case Key::Tab: return !control && edited(editing.type("\t"));
        case Key::Insert:
            if (control) copy(input.clipboard);
            if (shift) paste(input.clipboard, outcome);
            // Only the paste half can move the caret; a plain copy leaves the view alone.
            return shift;
        default: break;
    }
    // Letters without Ctrl were already taken as typed text in takeKeys; from here on they are
    // shortcuts.
    if (!control) return false;
    switch (press.key) {
        // False although the selection changed, so selecting everything doesn't scroll to the
        // caret.
        case Key::A: editing.selectAll(); return false;
        case Key::C: copy(input.clipboard); return false;
        case Key::X:
            copy(input.clipboard);
            return edited(editing.eraseSelection());
        case Key::V: paste(input.clipboard, outcome); return true;
        case Key::Z: return shift ? editing.redo() : editing.undo();
        case Key::Y: return editing.redo();
        default: return false;
    }
}

void TextEditor::copy(Clipboard* clipboard) {
    const std::string_view selected = editing.selectedText();
    // With nothing selected the clipboard keeps what it held.
    if (clipboard == nullptr || selected.empty()) return;
    const SecretBytes copied(selected);
    static_cast<void>(clipboard->setText(copied));
}

void TextEditor::paste(Clipboard* clipboard, Outcome& outcome) {
    if (clipboard == nullptr || editing.readOnly()) return;
    // The paste replaces the selection, so its bytes count as free: a limit of 100, a text of 90
    // and a selection of 30 keep 60 and leave room for 40.
    const std::size_t kept = buffer.size() - editing.selection().length();
    const std::size_t room = buffer.limit() > kept ? buffer.limit() - kept : 0;
    SecretBytes pasted;
    std::size_t found = 0;
    switch (clipboard->getText(pasted, room, found)) {
        case Clipboard::Read::text: break;
        case Clipboard::Read::empty: return;
        case Clipboard::Read::tooLarge:
            outcome.refusal = refusedPasteMessage(found, room);
            return;
        case Clipboard::Read::failed:
            outcome.refusal = "Not pasted: the clipboard did not answer";
            return;
    }
    wantedX = -1.f;
    if (editing.insert(pasted.view()) == TextModel::Edit::tooLong) {
        // The text's own line ending made it longer than the room.
        outcome.refusal = refusedPasteMessage(pasted.size(), room);
    }
}

EditorView TextEditor::view() {
    // A place not yet put back is handed out as it is; reading the layout now would lose it if a
    // second lock came before the next frame.
    if (restorePending) return restored;
    // The top row is kept as a byte offset and not as a row number, because row numbers change
    // with font, zoom and width.
    EditorView where;
    where.anchor = editing.anchor();
    where.caret = editing.caret();
    where.top = rows.row(rows.top()).begin;
    return where;
}

void TextEditor::restore(const EditorView& where) {
    // Put back in the next frame, once the layout measures with that frame's font: the font the
    // last frame drew with may be gone (rebuilt at the lock).
    restorePending = true;
    restored = where;
}

void TextEditor::applyRestore() {
    restorePending = false;
    editing.select(restored.anchor, restored.caret);
    // placeOf finds the row that holds the offset under the present wrapping, which may begin
    // before it.
    rows.setTop(rows.placeOf(restored.top));
    seenRevision = buffer.revision();
    hasFocus = true;
    wantedX = -1.f;
}

void TextEditor::forget() {
    editing.forget();
    selecting = draggingThumb = false;
    revealPending = false;
    wantedX = -1.f;
}

// Works in layers: background, then for each row the match bands, the selection, the glyphs and
// the caret, and the scroll bar at the end. Each row is measured once into stops, and everything
// drawn in it takes its x from there.
void TextEditor::draw(const Input& input) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 topLeft(area.left, area.top);
    const ImVec2 bottomRight(area.left + area.width, area.top + area.height);
    fillSolid(*list, topLeft, bottomRight, ImGui::GetColorU32(ImGuiCol_FrameBg));

    const float textRight = area.left + area.width - scrollBarWidth;
    list->PushClipRect(topLeft, ImVec2(textRight, bottomRight.y), true);
    const ImFont* font = metrics.font();
    const float pixels = metrics.size();
    const float height = rowHeight();
    const float left = area.left + padding - scrollX;
    const ImU32 textColour = ImGui::GetColorU32(ImGuiCol_Text);
    const ImU32 selectionColour = ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_TextSelectedBg]);
    const TextModel::Range selected = editing.selection();
    const std::size_t caret = editing.caret();
    const TextLayout::Place caretPlace = rows.placeOf(caret);
    const std::vector<TextModel::Range> none;
    const std::vector<TextModel::Range>& marks = input.highlights != nullptr ? *input.highlights : none;
    const char* text = buffer.data();
    const float spaceWidth = metrics.advance(' ');

    // Each row: the x of every character boundary, for the highlights; offsets and widths only.
    std::vector<std::pair<std::size_t, float>> stops;
    // More than the full rows, so one cut off at the bottom is drawn too: 8 rows of 25 end at 206
    // in an area 212 high, and a ninth begins there. The test on y ends the loop.
    const std::size_t shown = visibleRows() + 2;
    TextLayout::Place place = rows.top();
    float y = area.top + padding;
    for (std::size_t n = 0; n < shown && y < bottomRight.y; ++n) {
        const TextLayout::Row row = rows.row(place);
        // False for a row that a wrap ended, where no line break follows the last character.
        const bool lastOfLine = row.end == buffer.lineEnd(std::min(place.line, buffer.lineCount() - 1));
        stops.clear();
        float x = 0.f;
        for (std::size_t i = row.begin; i < row.end;) {
            const Utf8Step step = utf8Step(text + i, row.end - i);
            stops.emplace_back(i, x);
            const float advance = TextLayout::advanceAt(metrics, step.codePoint, x);
            const float screenX = left + x;
            if (screenX > textRight) break;
            if (screenX + advance >= area.left && step.codePoint > ' ' && font != nullptr) {
                const char32_t shownPoint = step.codePoint > IM_UNICODE_CODEPOINT_MAX ? 0xfffd : step.codePoint;
                // The lookup without fallback tells a missing glyph from one the font would
                // quietly replace.
                if (input.wants != nullptr && font->FindGlyphNoFallback(static_cast<ImWchar>(shownPoint)) == nullptr) {
                    input.wants->want(shownPoint);
                }
            }
            x += advance;
            i += step.length;
        }
        // Closes the row so its end has an x as well. If measuring stopped at the right edge,
        // later offsets all map to this x, which is past the clip and so not seen.
        stops.emplace_back(row.end, x);
        const auto xAt = [&](std::size_t offset) {
            const auto found = std::lower_bound(stops.begin(), stops.end(), offset,
                                                [](const auto& stop, std::size_t at) { return stop.first < at; });
            return found == stops.end() ? stops.back().second : found->second;
        };
        // A range that runs on past the row (its line break, or on to the next row) shows it.
        const auto band = [&](std::size_t from, std::size_t to, ImU32 colour) {
            if (to < row.begin || from > row.end || (from == to)) return;
            // A range that ends exactly where this row begins covers nothing in it.
            if (to == row.begin && from < row.begin) return;
            const float x0 = xAt(std::max(from, row.begin));
            float x1 = xAt(std::min(to, row.end));
            // Half a space stands for a selected line break. It is what makes a selected empty
            // line visible: its x0 and x1 are both 0 until this is added.
            if (to > row.end) x1 += lastOfLine ? spaceWidth / 2.f : 0.f;
            if (x1 <= x0) return;
            list->AddRectFilled(ImVec2(left + x0, y), ImVec2(left + x1, y + height), colour);
        };
        // Skips the matches that end before this row by binary search, which relies on the list
        // being in text order without overlaps.
        auto mark = std::lower_bound(marks.begin(), marks.end(), row.begin,
                                     [](const TextModel::Range& r, std::size_t at) { return r.end <= at; });
        for (; mark != marks.end() && mark->begin < row.end; ++mark) band(mark->begin, mark->end, matchColour);
        if (!selected.empty()) band(selected.begin, selected.end, selectionColour);

        // The glyphs over the bands.
        if (font != nullptr) {
            for (const auto& [offset, at] : stops) {
                if (offset >= row.end) break;
                const float screenX = left + at;
                if (screenX > textRight) break;
                const Utf8Step step = utf8Step(text + offset, row.end - offset);
                // The font size serves as a rough bound on a glyph's width: one starting further
                // left than that is skipped, one partly in view is drawn and clipped.
                if (step.codePoint <= ' ' || screenX + pixels < area.left) continue;
                const char32_t shownPoint = step.codePoint > IM_UNICODE_CODEPOINT_MAX ? 0xfffd : step.codePoint;
                font->RenderChar(list, pixels, ImVec2(screenX, y), textColour, static_cast<ImWchar>(shownPoint));
            }
        }
        // At a wrap, one offset is both the end of a row and the start of the next; comparing
        // places draws the caret in one of them only.
        if (hasFocus && caretPlace == place && blink.visible(input.now)) {
            const float cx = left + xAt(caret);
            list->AddRectFilled(ImVec2(cx, y), ImVec2(cx + caretWidth, y + height), caretColour);
        }
        const TextLayout::Place next = rows.stepRows(place, 1);
        // Stepping from the last row gives the same row back, which is the end of the text.
        if (next == place) break;
        place = next;
        y += height;
    }
    list->PopClipRect();
    drawScrollBar();
}

// Places the thumb from the rows in view and leaves its rectangle for the next frame's presses and
// drags.
void TextEditor::drawScrollBar() {
    const std::size_t total = rows.totalRows();
    const std::size_t visible = visibleRows();
    scrollBarShown = total > visible;
    if (!scrollBarShown) {
        scrollThumb = {};
        return;
    }
    ImDrawList* list = ImGui::GetWindowDrawList();
    const float share = static_cast<float>(visible) / static_cast<float>(total);
    const float thumbHeight = std::max(smallestThumb, scrollTrack.height * share);
    // The top row may lie beyond the last full view; the limit keeps the thumb inside the track.
    const std::size_t topIndex = std::min(rows.rowIndex(rows.top()), total - visible);
    const float travel = scrollTrack.height - thumbHeight;
    // With 200 rows, 20 visible and a track of 400, the thumb is 40 high and travels 360; top row
    // 90 of 180 puts it 180 down. The divisor is above zero because the bar shows only when total
    // exceeds visible.
    const float thumbTop = scrollTrack.top + travel * static_cast<float>(topIndex) / static_cast<float>(total - visible);
    scrollThumb = {scrollTrack.left + 2.f, thumbTop, scrollTrack.width - 4.f, thumbHeight};
    const ImGuiCol grab = draggingThumb ? ImGuiCol_ScrollbarGrabActive
                          : contains(scrollThumb, ImGui::GetIO().MousePos) ? ImGuiCol_ScrollbarGrabHovered
                                                                           : ImGuiCol_ScrollbarGrab;
    fillSolid(*list, ImVec2(scrollTrack.left, scrollTrack.top),
              ImVec2(scrollTrack.left + scrollTrack.width, scrollTrack.top + scrollTrack.height),
              ImGui::GetColorU32(ImGuiCol_ScrollbarBg));
    fillSolid(*list, ImVec2(scrollThumb.left, scrollThumb.top),
              ImVec2(scrollThumb.left + scrollThumb.width, scrollThumb.top + scrollThumb.height),
              ImGui::GetColorU32(grab), 4.f);
}
