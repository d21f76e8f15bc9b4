#pragma once
// The vault's own text widget: a TextBuffer edited through a TextModel, laid out by a
// TextLayout and drawn with Dear ImGui's draw list inside the current ImGui window. It reads the
// frame's keys from Keystrokes and the pointer from ImGui's IO (click, drag, double and triple
// click, Shift+click, wheel, its own scroll bar), copies, cuts and pastes through the Clipboard
// seam, and keeps the caret in view.
//
// It holds no copy of the text: the layout keeps offsets and widths, the model's history lives
// in secret memory and forget() wipes it. What it draws is read from the buffer each frame.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <SFML/Graphics/Rect.hpp>

#include "documents/CaretBlink.h"
#include "documents/EditorView.h"
#include "documents/TextLayout.h"
#include "documents/TextModel.h"

class Clipboard;
class GlyphWants;
class Keystrokes;
struct ImFont;
struct Keystroke;

// The ImGui font at a pixel size, as the layout measures it.
class ImGuiFontMetrics final : public TextMetrics {
public:
    [[nodiscard]] float advance(char32_t codePoint) const override;
    [[nodiscard]] float rowHeight() const override { return pixels; }
    // True when the font, its glyphs or the size differ from what was measured so far.
    bool use(const ImFont* font, float pixels);
    [[nodiscard]] const ImFont* font() const { return current; }
    [[nodiscard]] float size() const { return pixels; }

private:
    const ImFont* current = nullptr;
    float pixels = 0.f;
    float scale = 1.f;
    int glyphs = 0;
};

class TextEditor {
public:
    // What one frame gives the widget.
    struct Input {
        // This frame's keys; null while they are someone else's (a form, the find bar).
        const Keystrokes* keys = nullptr;
        // Copy, cut and paste; null: none.
        Clipboard* clipboard = nullptr;
        // The pointer's presses and wheel may act on the text (no form, dialog or menu over it).
        bool pointer = true;
        // Presses inside are another's (the find bar lying over the text).
        sf::FloatRect ignoredBox;
        // The font and its size in pixels; the layout follows when either changes.
        const ImFont* font = nullptr;
        float pixels = 25.f;
        // Characters the font lacks are reported here when drawn; null: not reported.
        GlyphWants* wants = nullptr;
        // Drawn under the text (every match of a find), in text order; null: none.
        const std::vector<TextModel::Range>* highlights = nullptr;
        // The frame's time, for the caret's blink.
        sf::Time now;
    };
    // What became of it.
    struct Outcome {
        // Why an edit was refused, in words for the status line; empty when none was.
        std::string refusal;
        // Notches of Ctrl+wheel over the text: the zoom's business.
        float zoomNotches = 0.f;
    };

    explicit TextEditor(TextBuffer& text);
    TextEditor(const TextEditor&) = delete;
    TextEditor& operator=(const TextEditor&) = delete;

    [[nodiscard]] TextModel& model() { return editing; }
    [[nodiscard]] const TextModel& model() const { return editing; }
    [[nodiscard]] TextLayout& layout() { return rows; }

    // One frame: takes the ImGui window's content region from the cursor down to bottom (screen
    // y), handles the pointer and keys, keeps the caret in view and draws the text.
    Outcome show(const Input& input, float bottom);

    // The widget takes typing (a click into the text, a newly shown text) or lets it go (a click
    // elsewhere, a form over it).
    [[nodiscard]] bool focused() const { return hasFocus; }
    void setFocus(bool on) { hasFocus = on; }
    // The next frame scrolls offset into view (a find, a go to line).
    void reveal(std::size_t offset);
    void setWrap(bool on) { wrapOn = on; }
    // The caret's blink (steady or not); the next moment it changes while the widget has the
    // typing, never otherwise.
    [[nodiscard]] CaretBlink& caretBlink() { return blink; }
    [[nodiscard]] sf::Time nextCaretChange(sf::Time now) const { return hasFocus ? blink.nextChange(now) : CaretBlink::never; }
    [[nodiscard]] bool wraps() const { return wrapOn; }

    // Where the user is: the selection and the first row in view; restore puts them back
    // (after a lock), clamped to the text, in the next show().
    [[nodiscard]] EditorView view();
    void restore(const EditorView& where);
    // The lock and the close: the history's bytes wiped, the pointer's drag ended.
    void forget();

    // The text's rectangle on the screen as the last frame laid it out (without scroll bar).
    [[nodiscard]] sf::FloatRect textArea() const { return area; }
    // Full rows that fit the text area.
    [[nodiscard]] std::size_t visibleRows() const;
    // The point on the screen where offset is drawn (its row's top), as the last frame laid out.
    [[nodiscard]] sf::Vector2f pointOf(std::size_t offset);
    // The offset under a point on the screen.
    [[nodiscard]] std::size_t offsetAt(sf::Vector2f point);

    // The scroll bar's width.
    static constexpr float scrollBarWidth = 14.f;
    // Between the text and the area's edges.
    static constexpr float padding = 6.f;

private:
    void followMetrics(const Input& input);
    void applyRestore();
    void takePointer(const Input& input);
    void takeKeys(const Input& input, Outcome& outcome);
    // One key press; true when it moved the caret or changed the text (the caret is then revealed).
    bool key(const Keystroke& press, const Input& input, Outcome& outcome);
    void copy(Clipboard* clipboard);
    void paste(Clipboard* clipboard, Outcome& outcome);
    void refuse(TextModel::Edit result, Outcome& outcome, std::size_t bytes);
    void moveCaret(std::size_t offset, bool extend);
    void scrollRows(std::ptrdiff_t rows);
    void keepCaretInView();
    void draw(const Input& input);
    void drawScrollBar();
    [[nodiscard]] float rowHeight() const;

    TextBuffer& buffer;
    TextModel editing;
    ImGuiFontMetrics metrics;
    TextLayout rows;
    bool wrapOn = true;
    bool hasFocus = false;
    std::uint64_t seenRevision = ~std::uint64_t{0};
    // Up and Down keep to this x while they follow each other; negative: take the caret's.
    float wantedX = -1.f;
    // Horizontal scroll, without wrap.
    float scrollX = 0.f;
    // A press in the text that still lasts: the selection follows the pointer.
    bool selecting = false;
    // A press on the scroll bar's thumb that still lasts, and where on the thumb it was taken.
    bool draggingThumb = false;
    float thumbGrab = 0.f;
    bool revealPending = false;
    std::size_t revealOffset = 0;
    bool caretMoved = false;
    CaretBlink blink;
    // The widget had the typing at the end of the last frame.
    bool focusShown = false;
    bool restorePending = false;
    EditorView restored;

    // Laid out by the last frame.
    sf::FloatRect area;
    sf::FloatRect scrollTrack;
    sf::FloatRect scrollThumb;
    bool scrollBarShown = false;
};
