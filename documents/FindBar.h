#pragma once
// The editor's find bar: Ctrl+F finds, Ctrl+H adds a replace field, Ctrl+G goes to a line. It
// lies over the top right of the editor's text and is drawn with the editor window's draw list.
// Its fields are the vault's own (a TextBuffer with a TextModel each), so what is looked for and
// what replaces it live in secret memory; forget() wipes them at the lock.
//
// Each frame the editor calls update() before its text widget reads the keys, hands the widget
// what update() returned (FindBarView), and calls follow() and draw() after the text is drawn. The bar
// changes the document only through the editor's TextModel: selections, replace and replace
// all (one undo step each).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <SFML/Graphics/Rect.hpp>

#include "documents/TextBuffer.h"
#include "documents/TextModel.h"

struct Frame;
struct ImDrawList;
class Clipboard;
class Keystrokes;
struct Keystroke;

// What the bar tells the editor's text widget for this frame.
struct FindBarView {
    // Every match of the find text, in text order, for the widget to highlight; empty while the
    // bar is closed or finds nothing. Points into the bar; valid until its next update().
    const std::vector<TextModel::Range>* matches = nullptr;
    // The bar moved the selection (a find, a replace, a go to line): the widget scrolls so this
    // offset is in view.
    bool scroll = false;
    std::size_t scrollTo = 0;
    // The bar has the keyboard: the widget reads none of this frame's keys or typed text.
    bool takesKeys = false;
    // Where the bar is on the screen while open (empty when closed): presses there are the bar's.
    sf::FloatRect box;
};

class FindBar {
public:
    enum class Mode { closed, find, replace, goToLine };
    enum class Field { none, find, replace, line };

    // The longest text a field holds, in bytes.
    static constexpr std::size_t fieldLimit = 1000;

    FindBar();
    FindBar(const FindBar&) = delete;
    FindBar& operator=(const FindBar&) = delete;

    // One frame of the bar over text, the editor's model. textArea: the text's rectangle on the
    // screen, where the bar sits at the top right. keys: this frame's keys; the bar always looks
    // for its own shortcuts (Ctrl+F, Ctrl+H, Ctrl+G, F3) and reads the rest while a field has
    // focus. clipboard: pastes into the fields (may be null: no paste). fontSize: the editor's
    // text size in pixels, which the bar's rows follow. active: the editor takes input (no form
    // or dialog lies over it, and the text or the bar has the typing); otherwise the bar reads
    // no key and no press and only reports its matches.
    FindBarView update(const Frame& frame, const Keystrokes& keys, TextModel& text, Clipboard* clipboard,
                       sf::FloatRect textArea, float fontSize, bool active);
    // After the text widget's own edits of the frame: the matches and the count follow them.
    // (The highlights the widget drew this frame were found before its edits.)
    void follow(const TextModel& text) { refreshMatches(text); }
    // update()'s keyboard part alone (no pointer, no layout, no ImGui): for tests. True when
    // the bar had the keyboard.
    bool read(const Keystrokes& keys, TextModel& text, Clipboard* clipboard);
    // Draws the bar as the last update() laid it out, with the current ImGui font.
    void draw(ImDrawList& list) const;

    // Opens the bar as the shortcuts do (also for menus and tests). Find and replace take the
    // selection as the find text when it is one line.
    void open(Mode mode, TextModel& text);
    // Closes it; the selection in the text stays, so typing replaces the match.
    void close();
    // The keyboard went to another place of the vault's: the bar stays open, no field has it.
    void letGo() { focused = Field::none; }
    // The lock: wipes the fields and the messages, and closes the bar.
    void forget();

    [[nodiscard]] Mode mode() const { return shown; }
    [[nodiscard]] Field focus() const { return focused; }
    [[nodiscard]] bool isOpen() const { return shown != Mode::closed; }
    [[nodiscard]] TextModel::FindOptions options() const { return findOptions; }
    void setOptions(TextModel::FindOptions options);
    // The fields' texts (for tests and the memory scan).
    [[nodiscard]] const TextBuffer& findText() const { return findInput.buffer; }
    [[nodiscard]] const TextBuffer& replaceText() const { return replaceInput.buffer; }
    [[nodiscard]] const TextBuffer& lineText() const { return lineInput.buffer; }
    // What the bar says: "3 of 12", "No matches", "5 replaced", a go-to-line hint.
    [[nodiscard]] const std::string& message() const { return said; }
    [[nodiscard]] const std::vector<TextModel::Range>& matches() const { return found; }
    // True once after a paste into a field was refused; why says so in the words every paste
    // refusal uses, for the status line.
    [[nodiscard]] bool takeRefusal(std::string& why);
    // Where a part of the bar is on the screen as the last update() laid it out; empty when
    // the bar's mode has no such part.
    enum class Part { bar, findField, replaceField, lineField, matchCase, wholeWord, previous, next, close, replace, replaceAll };
    [[nodiscard]] sf::FloatRect boxOf(Part part) const;

    // The steps the keys and buttons take, for the editor and tests.
    void findNext(TextModel& text);
    void findPrevious(TextModel& text);
    void replaceOne(TextModel& text);
    void replaceEvery(TextModel& text);
    void goToLine(TextModel& text);

private:
    // One of the bar's own text fields.
    struct Input {
        explicit Input(std::size_t limit) : buffer(limit), model(buffer) {}
        TextBuffer buffer;
        TextModel model;
        // How far the field's text is scrolled left to keep the caret in view, in pixels.
        float scrolled = 0.f;
    };

    // A key for the bar; false when the bar leaves it to the editor. alone: the key was taken
    // as an Alt shortcut, so the text it typed is dropped.
    bool key(const Keystroke& press, TextModel& text, Clipboard* clipboard, bool& alone);
    void fieldKey(Input& field, const Keystroke& press, Clipboard* clipboard);
    void typeInto(std::string_view typed);
    void takePresses(const Frame& frame, TextModel& text);
    void pressField(Field field, float x);
    void refreshMatches(const TextModel& text);
    void afterFindTextChanged(TextModel& text);
    void showCount(const TextModel& text);
    void selectMatch(TextModel& text, TextModel::Range match);
    void say(std::string words);
    Input* input(Field field);
    void layout(sf::FloatRect textArea, float fontSize);

    Mode shown = Mode::closed;
    Field focused = Field::none;
    TextModel::FindOptions findOptions;
    Input findInput{fieldLimit};
    Input replaceInput{fieldLimit};
    Input lineInput{32};

    // The matches and what they were found for: the text's change count and revision, the find
    // field's change count and the options.
    std::vector<TextModel::Range> found;
    bool matchesKnown = false;
    std::uint64_t textChanges = 0;
    std::uint64_t textRevision = 0;
    std::uint64_t needleChanges = 0;
    TextModel::FindOptions foundFor;
    // Where the search as the user types starts: the selection's start when the bar opened, then
    // the match last stepped to.
    std::size_t origin = 0;
    std::string said;
    std::string refused;
    // said is the count of matches, kept up to date as the text changes; else a note of the
    // last step (a replace all, a line number that is none) that stays until the next.
    bool sayingCount = true;
    // This frame's scroll request.
    bool scrollWanted = false;
    std::size_t scrollOffset = 0;

    // The laid-out parts, on the screen.
    sf::FloatRect bar;
    sf::FloatRect findBox, replaceBox, lineBox;
    sf::FloatRect caseButton, wordButton, previousButton, nextButton, closeButton;
    sf::FloatRect replaceButton, replaceAllButton;
    float rowHeight = 0.f;
    float textSize = 0.f;
};
