/*
 * Runs a small bar over a text view that finds, replaces and jumps to a line, with one-line edit
 * fields of its own. Each active update places the boxes, handles mouse presses, reads the keys
 * and places the boxes again; draw then paints from those stored boxes. Searches and edits go
 * through the TextModel passed in, and the caller gets back a view with the bar's box, the list of
 * matches and a possible scroll request. The status words are either a match count, renewed on
 * each refresh, or a message that stays until something asks for the count again.
 */
#include "documents/FindBar.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include <imgui.h>

#include "platform/Clipboard.h"
#include "platform/SecretBytes.h"
#include "ui/Frame.h"
#include "ui/Keystrokes.h"
#include "ui/PasteRefusal.h"

namespace {

// Both characters count, so "ab\r\ncd" is cut to "ab" with no stray carriage return left at its
// end.
bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

// A field's text is one line: what a paste or a selection holds up to its first line break.
std::string_view firstLine(std::string_view text) {
    // Without a line break find_if returns the end, and the whole text comes back; open relies on
    // that to tell whether a selection is one line.
    const std::size_t end = std::find_if(text.begin(), text.end(), isLineBreak) - text.begin();
    return text.substr(0, end);
}

// The line number typed, or 0 when it is none (empty, not digits); saturates far past any text.
std::size_t parseLine(std::string_view typed) {
    while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
    while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
    if (typed.empty()) return 0;
    std::size_t line = 0;
    for (char c : typed) {
        if (c < '0' || c > '9') return 0;
        // The cap is applied after each digit, so the next product is at most 10'000'000'009
        // however many digits follow. A typed "0" gives 0 as well, which goToLine treats like no
        // number.
        line = std::min<std::size_t>(line * 10 + static_cast<std::size_t>(c - '0'), 1'000'000'000);
    }
    return line;
}

// The left and top edges are inside, the right and bottom ones are not, so two boxes that touch
// never both claim a press. A box of zero size contains no point, which is how the parts hidden by
// layout stop reacting.
bool contains(const sf::FloatRect& box, sf::Vector2f point) {
    return point.x >= box.left && point.x < box.left + box.width && point.y >= box.top && point.y < box.top + box.height;
}

float textWidth(std::string_view text, float size) {
    // An empty view may hold a null pointer, and ImGui takes a null end to mean text that runs to
    // a terminator.
    if (text.empty()) return 0.f;
    // The end is passed because a view need not be terminated. The huge width and the zero wrap
    // width keep the text on one line.
    return ImGui::GetFont()->CalcTextSizeA(size, 1e9f, 0.f, text.data(), text.data() + text.size()).x;
}

// layout measures these labels to size the buttons and draw paints them, so sharing one constant
// keeps each button as wide as its words need.
constexpr const char* caseLabel = "Aa";
constexpr const char* wordLabel = "Word";
constexpr const char* previousLabel = "Prev";
constexpr const char* nextLabel = "Next";
constexpr const char* closeLabel = "x";
constexpr const char* replaceLabel = "Replace";
constexpr const char* replaceAllLabel = "All";
constexpr const char* lineLabel = "Go to line";

}  // namespace

FindBar::FindBar() = default;

// A null result means no field has the keys. key and typeInto use that to leave a press or typed
// text alone.
FindBar::Input* FindBar::input(Field field) {
    switch (field) {
        case Field::find: return &findInput;
        case Field::replace: return &replaceInput;
        case Field::line: return &lineInput;
        case Field::none: break;
    }
    return nullptr;
}

// Clearing sayingCount matters: the refresh at the end of the same update would otherwise replace
// the words with the match count.
void FindBar::say(std::string words) {
    said = std::move(words);
    sayingCount = false;
}

// Switches the bar to a mode and gives the keys to its first field. For find and replace it may
// take the needle from the text's selection, then searches at once, so the first match is selected
// before anything is typed.
void FindBar::open(Mode mode, TextModel& text) {
    if (mode == Mode::closed) {
        close();
        return;
    }
    // Must be read before shown and focused change below, or it would be true on each opening and
    // the selection would never be taken up.
    const bool wasFocused = isOpen() && focused != Field::none;
    shown = mode;
    if (mode == Mode::goToLine) {
        focused = Field::line;
        // With the old number selected, the first digit typed replaces it.
        lineInput.model.selectAll();
        say("Line 1 to " + std::to_string(text.text().lineCount()));
        return;
    }
    focused = Field::find;
    // The place searches start from while the needle is being typed; see afterFindTextChanged.
    origin = text.selection().begin;
    // What the user selected is what they look for, when it fits a one-line field; a bar that
    // already has the keys keeps its text (Ctrl+F again selects it for retyping).
    const std::string_view selected = text.selectedText();
    // A selection of "ab\ncd" has a first line of 2 bytes out of 5, so it is not used and the
    // previous needle stays.
    if (!wasFocused && !selected.empty() && firstLine(selected).size() == selected.size() &&
        selected.size() <= fieldLimit) {
        (void)findInput.buffer.assign(selected);
    }
    findInput.model.selectAll();
    sayingCount = true;
    // Go-to-line mode empties found without resetting this flag. With the needle and the text
    // unchanged, refreshMatches would then take the empty list for a current one.
    matchesKnown = false;
    afterFindTextChanged(text);
}

// Keeps the text of the fields and the options, so F3 still works with the bar closed and the next
// opening offers the last needle.
void FindBar::close() {
    shown = Mode::closed;
    focused = Field::none;
    found.clear();
    matchesKnown = false;
    said.clear();
    sayingCount = true;
}

// Goes further than close: the contents and edit state of the three fields go too, and the match
// list, already emptied by close, can give its memory back.
void FindBar::forget() {
    close();
    for (Input* field : {&findInput, &replaceInput, &lineInput}) {
        field->model.forget();
        field->buffer.wipe();
        field->scrolled = 0.f;
    }
    found.shrink_to_fit();
    origin = 0;
}

// Gives boxes as the last layout left them. A part the current mode doesn't show has an empty box,
// and a closed bar has none at all.
sf::FloatRect FindBar::boxOf(Part part) const {
    if (!isOpen()) return {};
    switch (part) {
        case Part::bar: return bar;
        case Part::findField: return findBox;
        case Part::replaceField: return replaceBox;
        case Part::lineField: return lineBox;
        case Part::matchCase: return caseButton;
        case Part::wholeWord: return wordButton;
        case Part::previous: return previousButton;
        case Part::next: return nextButton;
        case Part::close: return closeButton;
        case Part::replace: return replaceButton;
        case Part::replaceAll: return replaceAllButton;
    }
    return {};
}

// Hands over the reason for a refused paste once. The clear is needed because a moved-from string
// may still hold something, which would be reported again.
bool FindBar::takeRefusal(std::string& why) {
    if (refused.empty()) return false;
    why = std::move(refused);
    refused.clear();
    return true;
}

// No search happens here. While the bar shows find or replace, the next refresh sees that the
// options differ from foundFor and lists the matches again; the selection stays where it is.
void FindBar::setOptions(TextModel::FindOptions options) { findOptions = options; }

// Selects the match and notes where to scroll. The scrolling is the caller's work: update copies
// the request into the view it returns.
void FindBar::selectMatch(TextModel& text, TextModel::Range match) {
    text.select(match.begin, match.end);
    scrollWanted = true;
    scrollOffset = match.begin;
}

// Searches again from origin, not from the match just selected, and leaves origin alone. So as the
// needle grows from "a" to "ab", the search restarts at the same place and doesn't creep forward
// with each letter. When nothing matches, the selection stays put.
void FindBar::afterFindTextChanged(TextModel& text) {
    sayingCount = true;
    const std::string_view needle = findInput.buffer.view();
    if (needle.empty()) return;
    const TextModel::Range match = text.find(needle, findOptions, origin, false);
    if (!match.empty()) selectMatch(text, match);
}

// Starts at the end of the selection, so the match selected now is passed over. Moving origin to
// the new match makes later changes to the needle search from there.
void FindBar::findNext(TextModel& text) {
    sayingCount = true;
    const std::string_view needle = findInput.buffer.view();
    if (needle.empty()) return;
    const TextModel::Range match = text.find(needle, findOptions, text.selection().end, false);
    if (match.empty()) return;
    selectMatch(text, match);
    origin = match.begin;
}

// The mirror of findNext: it searches backwards from the beginning of the selection and moves
// origin in the same way.
void FindBar::findPrevious(TextModel& text) {
    sayingCount = true;
    const std::string_view needle = findInput.buffer.view();
    if (needle.empty()) return;
    const TextModel::Range match = text.find(needle, findOptions, text.selection().begin, true);
    if (match.empty()) return;
    selectMatch(text, match);
    origin = match.begin;
}

// Replaces through the model, then follows whatever it leaves selected: that becomes the scroll
// target and the new origin. A refusal returns before sayingCount is set, so its message isn't
// overwritten by the count.
void FindBar::replaceOne(TextModel& text) {
    const std::string_view needle = findInput.buffer.view();
    if (needle.empty()) return;
    const TextModel::Edit result = text.replaceSelected(needle, replaceInput.buffer.view(), findOptions);
    switch (result) {
        case TextModel::Edit::readOnly: say("This text is read-only"); return;
        case TextModel::Edit::tooLong: say("Too long: the text would pass its size limit"); return;
        case TextModel::Edit::applied:
        case TextModel::Edit::nothing: break;
    }
    sayingCount = true;
    const TextModel::Range selected = text.selection();
    if (!selected.empty()) {
        scrollWanted = true;
        scrollOffset = selected.begin;
        origin = selected.begin;
    }
}

// Replaces all matches in one model call and reports how many. The words come from say, so they
// stay in place of a count even though the match list is refreshed afterwards.
void FindBar::replaceEvery(TextModel& text) {
    const std::string_view needle = findInput.buffer.view();
    if (needle.empty()) return;
    std::size_t count = 0;
    const TextModel::Edit result = text.replaceAll(needle, replaceInput.buffer.view(), findOptions, count);
    switch (result) {
        case TextModel::Edit::readOnly: say("This text is read-only"); return;
        case TextModel::Edit::tooLong: say("Too long: the text would pass its size limit"); return;
        case TextModel::Edit::nothing: say("No matches"); return;
        case TextModel::Edit::applied: break;
    }
    say(count == 1 ? "1 replaced" : std::to_string(count) + " replaced");
    scrollWanted = true;
    scrollOffset = text.caret();
}

// Lines are typed from 1 but lineBegin counts from 0. In a text of 40 lines, 7 goes to index 6,
// and 99 is cut to 40 and goes to index 39. The zero case has to return first, because subtracting
// 1 from it would wrap round.
void FindBar::goToLine(TextModel& text) {
    const std::size_t lines = text.text().lineCount();
    const std::size_t line = parseLine(lineInput.buffer.view());
    if (line == 0) {
        say("Type a line number, 1 to " + std::to_string(lines));
        return;
    }
    // Past the end is the last line, as far as the user can go.
    const std::size_t at = text.text().lineBegin(std::min(line, lines) - 1);
    text.moveTo(at, false);
    scrollWanted = true;
    scrollOffset = at;
    // close doesn't touch the scroll request, so the jump still reaches the caller after the bar
    // is gone.
    close();
}

// With no field focused the text is dropped here; it belongs to the editor.
void FindBar::typeInto(std::string_view typed) {
    if (typed.empty()) return;
    Input* field = input(focused);
    if (field == nullptr) return;
    // Typed text never holds a line break; a field refuses what would pass its limit.
    (void)field->model.type(typed);
}

// Applies one press to a field as an editor would: erasing, moving, undo and the clipboard. Keys
// it doesn't know change nothing. A paste that can't be taken leaves its reason in refused, for
// takeRefusal to hand over.
void FindBar::fieldKey(Input& field, const Keystroke& press, Clipboard* clipboard) {
    TextModel& model = field.model;
    using Key = sf::Keyboard::Key;
    using Step = TextModel::Step;
    // Ctrl with Alt is AltGr on Windows: a character being typed, not a command.
    const bool command = press.control && !press.alt;
    switch (press.key) {
        case Key::Backspace: (void)model.eraseBack(press.control); break;
        case Key::Delete: (void)model.eraseForward(press.control); break;
        case Key::Left: model.move(press.control ? Step::wordBack : Step::characterBack, press.shift); break;
        case Key::Right: model.move(press.control ? Step::wordForward : Step::characterForward, press.shift); break;
        // The field is a single line, so the start and end of its text are also those of the line.
        case Key::Home: model.move(Step::textStart, press.shift); break;
        case Key::End: model.move(Step::textEnd, press.shift); break;
        case Key::A:
            if (command) model.selectAll();
            break;
        case Key::Z:
            if (command && press.shift) {
                (void)model.redo();
            } else if (command) {
                (void)model.undo();
            }
            break;
        case Key::Y:
            if (command) (void)model.redo();
            break;
        case Key::C:
        case Key::X:
            if (command && clipboard != nullptr && !model.selection().empty()) {
                const SecretBytes copy(model.selectedText());
                // The order protects a cut: the selection is erased only once the clipboard has
                // accepted the copy, so a failed cut loses nothing.
                if (clipboard->setText(copy) && press.key == Key::X) (void)model.eraseSelection();
            }
            break;
        case Key::V:
            if (command && clipboard != nullptr) {
                // A paste replaces the selection, so those bytes count as free. With a limit of
                // 100, 90 bytes in the field and 20 of them selected, kept is 70 and room is 30.
                const std::size_t kept = field.buffer.size() - model.selection().length();
                const std::size_t room = field.buffer.limit() - kept;
                SecretBytes pasted;
                // Filled in by getText for the refusal message; it hides the member list of
                // matches that has the same name.
                std::size_t found = 0;
                switch (clipboard->getText(pasted, room, found)) {
                    case Clipboard::Read::text: (void)model.insert(firstLine(pasted.view())); break;
                    case Clipboard::Read::tooLarge: refused = refusedPasteMessage(found, room); break;
                    case Clipboard::Read::failed: refused = "Not pasted: the clipboard did not answer"; break;
                    case Clipboard::Read::empty: break;
                }
            }
            break;
        default: break;
    }
}

// Handles one press in order of reach: the shortcuts that open the bar, then F3, both of which
// work with the bar closed, then Escape, then the keys of the focused field. The result tells
// whether the bar used the press, and alone tells read to drop the letter that may come with it.
bool FindBar::key(const Keystroke& press, TextModel& text, Clipboard* clipboard, bool& alone) {
    using Key = sf::Keyboard::Key;
    alone = false;
    if (press.control && !press.alt) {
        if (press.key == Key::F) {
            open(Mode::find, text);
            return true;
        }
        if (press.key == Key::H) {
            open(Mode::replace, text);
            return true;
        }
        if (press.key == Key::G) {
            open(Mode::goToLine, text);
            return true;
        }
    }
    // Needs just a needle, not an open bar, so a search can go on after the bar is closed.
    if (press.key == Key::F3 && !findInput.buffer.empty()) {
        if (press.shift) {
            findPrevious(text);
        } else {
            findNext(text);
        }
        return true;
    }
    Input* field = isOpen() ? input(focused) : nullptr;
    // Escape in the text closes the bar too; the key is still the text's (it ignores it).
    if (field == nullptr && isOpen() && press.key == Key::Escape) {
        close();
        return false;
    }
    if (field == nullptr) return false;

    const bool findFields = shown == Mode::find || shown == Mode::replace;
    if (press.alt && !press.control && findFields) {
        // Set before the switch so that each known letter is dropped from the typed text, even
        // Alt+R and Alt+A in find mode, where they do nothing. The default case takes it back, and
        // other letters are handled as usual.
        alone = true;
        switch (press.key) {
            case Key::C: findOptions.matchCase = !findOptions.matchCase; return true;
            case Key::W: findOptions.wholeWord = !findOptions.wholeWord; return true;
            case Key::R:
                if (shown == Mode::replace) replaceOne(text);
                return true;
            case Key::A:
                if (shown == Mode::replace) replaceEvery(text);
                return true;
            default: alone = false; break;
        }
    }
    switch (press.key) {
        case Key::Escape: close(); return true;
        case Key::Enter:
            if (focused == Field::line) {
                goToLine(text);
            } else if (focused == Field::replace) {
                // In the replace field Enter replaces one match and Ctrl+Enter replaces them all.
                // In the find field Enter goes forward and Shift+Enter back.
                if (press.control) {
                    replaceEvery(text);
                } else {
                    replaceOne(text);
                }
            } else if (press.shift) {
                findPrevious(text);
            } else {
                findNext(text);
            }
            return true;
        case Key::Tab:
            // Tab swaps the two fields in replace mode. In the other modes the focus stays, and
            // the field's text is just selected again.
            if (shown == Mode::replace) focused = focused == Field::find ? Field::replace : Field::find;
            if (Input* now = input(focused)) now->model.selectAll();
            return true;
        default: break;
    }
    fieldKey(*field, press, clipboard);
    return true;
}

// Replays the frame's input in the order it was made. Each press carries the number of typed bytes
// that came before it, so the text is fed in slices between presses: "ab", Backspace, "c" types
// "ab", erases the "b", then types "c", leaving "ac". Handling all text first and all keys after
// would erase the wrong letter.
bool FindBar::read(const Keystrokes& keys, TextModel& text, Clipboard* clipboard) {
    const bool hadKeys = isOpen() && focused != Field::none;
    // Taken before any key is handled, so that one search after the loop covers all the edits of
    // the frame.
    const std::uint64_t needleBefore = findInput.buffer.changes();
    const TextModel::FindOptions optionsBefore = findOptions;
    const std::string_view typed = keys.text().view();
    const std::vector<Keystroke>& presses = keys.keys();
    std::size_t at = 0;
    for (std::size_t i = 0; i < presses.size(); ++i) {
        const Keystroke& press = presses[i];
        // The min keeps substr within the typed text should a press carry a larger count.
        const std::size_t before = std::min(press.textBefore, typed.size());
        if (before > at) {
            if (isOpen()) typeInto(typed.substr(at, before - at));
            // Moves on even when the bar is closed, so text typed before a Ctrl+F in the same
            // frame goes to the editor's share and not into the field it opens.
            at = before;
        }
        bool alone = false;
        if (key(press, text, clipboard, alone) && alone) {
            // An Alt shortcut's letter may arrive as typed text too; it is the shortcut's.
            at = i + 1 < presses.size() ? std::min(presses[i + 1].textBefore, typed.size()) : typed.size();
        }
    }
    if (at < typed.size() && isOpen()) typeInto(typed.substr(at));

    if (isOpen() && shown != Mode::goToLine &&
        (findInput.buffer.changes() != needleBefore || findOptions.matchCase != optionsBefore.matchCase ||
         findOptions.wholeWord != optionsBefore.wholeWord)) {
        afterFindTextChanged(text);
    }
    refreshMatches(text);
    // Also true in a frame where Escape or Enter closed the bar, so the caller can tell that those
    // keys were already used.
    return hadKeys || (isOpen() && focused != Field::none);
}

// Keeps the match list in step with the text, the needle and the options. A full search runs only
// when one of them has changed, which matters because this is called on each update.
void FindBar::refreshMatches(const TextModel& text) {
    if (shown != Mode::find && shown != Mode::replace) {
        found.clear();
        return;
    }
    const TextBuffer& buffer = text.text();
    // Change counters stand in for comparing contents. Whatever findAll depends on needs to be
    // compared here and stored below, or a stale list stays on show.
    const bool same = matchesKnown && textChanges == buffer.changes() && textRevision == buffer.revision() &&
                      needleChanges == findInput.buffer.changes() && foundFor.matchCase == findOptions.matchCase &&
                      foundFor.wholeWord == findOptions.wholeWord;
    if (!same) {
        text.findAll(findInput.buffer.view(), findOptions, found);
        matchesKnown = true;
        textChanges = buffer.changes();
        textRevision = buffer.revision();
        needleChanges = findInput.buffer.changes();
        foundFor = findOptions;
    }
    // Runs even when the list is unchanged, because moving the selection alone changes "2 of 3"
    // into "3 matches".
    if (sayingCount) showCount(text);
}

void FindBar::showCount(const TextModel& text) {
    if (findInput.buffer.empty()) {
        said.clear();
        return;
    }
    if (found.empty()) {
        said = "No matches";
        return;
    }
    const TextModel::Range selected = text.selection();
    // Needs found in order of begin. With matches at 3, 10 and 25 and the one at 10 selected, the
    // search lands on index 1 and the words are "2 of 3". A selection that starts at 10 but ends
    // elsewhere is no match, so just the total is shown.
    const auto match = std::lower_bound(found.begin(), found.end(), selected.begin,
                                        [](const TextModel::Range& r, std::size_t at) { return r.begin < at; });
    if (match != found.end() && match->begin == selected.begin && match->end == selected.end) {
        said = std::to_string(match - found.begin() + 1) + " of " + std::to_string(found.size());
    } else {
        said = found.size() == 1 ? "1 match" : std::to_string(found.size()) + " matches";
    }
}

// Gives a field the keys and puts its caret at the press. It measures the width of the text up to
// each character boundary and keeps the nearest: with boundaries at 0, 8 and 16 and a press at 11,
// the distances are 11, 3 and 5, so the one at 8 wins.
void FindBar::pressField(Field field, float x) {
    focused = field;
    Input* target = input(field);
    if (target == nullptr) return;
    // The caret goes to the character boundary nearest the press.
    const sf::FloatRect box = field == Field::find ? findBox : field == Field::replace ? replaceBox : lineBox;
    // Turns a screen position into one within the text. The inset of 0.3 must equal the one in
    // draw, or the caret lands beside the letter pressed.
    const float within = x - (box.left + textSize * 0.3f) + target->scrolled;
    const std::string_view text = target->buffer.view();
    std::size_t best = 0;
    // Position 0 is the first candidate, and the loop starts from the boundary after it.
    float bestDistance = within < 0.f ? -within : within;
    // Steps by whole characters, so the caret can't land inside one made of several bytes. The
    // test for at above 0 ends the loop when there is no next character to step to.
    for (std::size_t at = target->model.nextCharacter(0); at <= text.size() && at > 0;) {
        const float distance = std::abs(textWidth(text.substr(0, at), textSize) - within);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = at;
        }
        if (at == text.size()) break;
        at = target->model.nextCharacter(at);
    }
    target->model.moveTo(best, false);
}

// Tests presses against the boxes of the latest layout, so update has to place them first. Presses
// on buttons leave the focus as it was.
void FindBar::takePresses(const Frame& frame, TextModel& text) {
    if (!isOpen() || !frame.hasFocus()) return;
    for (const PointerButtons::Press& press : frame.buttons.thisFrame()) {
        if (press.button != sf::Mouse::Left) continue;
        const sf::Vector2f p = press.position;
        if (!contains(bar, p)) {
            // A press in the text gives the keys back to the editor; the bar stays open.
            focused = Field::none;
            continue;
        }
        const bool findFields = shown == Mode::find || shown == Mode::replace;
        if (contains(closeButton, p)) {
            close();
            // The bar is gone, so later presses of this frame must not reach its old boxes.
            return;
        }
        if (shown == Mode::goToLine) {
            if (contains(lineBox, p)) pressField(Field::line, p.x);
            continue;
        }
        if (!findFields) continue;
        if (contains(findBox, p)) {
            pressField(Field::find, p.x);
        } else if (shown == Mode::replace && contains(replaceBox, p)) {
            pressField(Field::replace, p.x);
        } else if (contains(caseButton, p)) {
            findOptions.matchCase = !findOptions.matchCase;
            // Needed here because read notes the options after this method has run and so wouldn't
            // see a change made by the mouse.
            afterFindTextChanged(text);
        } else if (contains(wordButton, p)) {
            findOptions.wholeWord = !findOptions.wholeWord;
            afterFindTextChanged(text);
        } else if (contains(previousButton, p)) {
            findPrevious(text);
        } else if (contains(nextButton, p)) {
            findNext(text);
        } else if (shown == Mode::replace && contains(replaceButton, p)) {
            replaceOne(text);
        } else if (shown == Mode::replace && contains(replaceAllButton, p)) {
            replaceEvery(text);
        }
    }
}

// Places the bar at the top right of the text area, with all sizes taken from the font size. Boxes
// the current mode doesn't use are emptied, so presses miss them.
void FindBar::layout(sf::FloatRect textArea, float fontSize) {
    textSize = fontSize;
    rowHeight = fontSize * 1.6f;
    const float pad = fontSize * 0.4f;
    const float margin = fontSize * 0.6f;
    auto button = [&](const char* label) { return textWidth(label, fontSize) + 2.f * pad; };

    // At font size 16 and an area 400 wide, the margins leave 380.8, below the limit of 512, so
    // that is the width. The next line holds it at 192 or more in a narrow area.
    float width = std::min(textArea.width - 2.f * margin, fontSize * 32.f);
    width = std::max(width, fontSize * 12.f);
    const float rows = shown == Mode::replace ? 2.f : 1.f;
    // Padding goes above, between and below the rows. At font size 10 a row is 16 and the padding
    // 4, so one row gives 24 and two give 44.
    bar = {textArea.left + textArea.width - margin - width, textArea.top + margin, width,
           rows * rowHeight + (rows + 1.f) * pad};

    const float top = bar.top + pad;
    float right = bar.left + bar.width - pad;
    // Fills a row from its right edge: each call takes the label's width off right and leaves a
    // small gap. The calls therefore run in reverse of the order on screen, and the field gets
    // what remains.
    auto placeRight = [&](sf::FloatRect& box, const char* label, float y) {
        const float w = button(label);
        right -= w;
        box = {right, y, w, rowHeight};
        right -= pad * 0.5f;
    };
    if (shown == Mode::goToLine) {
        placeRight(closeButton, closeLabel, top);
        const float labelWidth = textWidth(lineLabel, fontSize) + pad;
        const float left = bar.left + pad + labelWidth;
        lineBox = {left, top, std::max(right - left, fontSize * 3.f), rowHeight};
        findBox = replaceBox = caseButton = wordButton = previousButton = nextButton = {};
        replaceButton = replaceAllButton = {};
    } else {
        placeRight(closeButton, closeLabel, top);
        placeRight(nextButton, nextLabel, top);
        placeRight(previousButton, previousLabel, top);
        placeRight(wordButton, wordLabel, top);
        placeRight(caseButton, caseLabel, top);
        const float left = bar.left + pad;
        findBox = {left, top, std::max(right - left, fontSize * 4.f), rowHeight};
        lineBox = {};
        if (shown == Mode::replace) {
            const float second = top + rowHeight + pad;
            // The second row starts from the right edge again, as the first row has used right up.
            right = bar.left + bar.width - pad;
            placeRight(replaceAllButton, replaceAllLabel, second);
            placeRight(replaceButton, replaceLabel, second);
            replaceBox = {left, second, std::max(right - left, fontSize * 4.f), rowHeight};
        } else {
            replaceBox = replaceButton = replaceAllButton = {};
        }
    }

    // Each field scrolls so its caret stays in view; the find field leaves room for the count.
    const float countRoom = shown == Mode::goToLine ? 0.f : textWidth("0000 of 0000", fontSize);
    // The tuples hold pointers to the inputs, so the scroll written below reaches the real fields
    // and not copies.
    for (auto [field, box, room] : {std::make_tuple(&findInput, findBox, countRoom),
                                    std::make_tuple(&replaceInput, replaceBox, 0.f),
                                    std::make_tuple(&lineInput, lineBox, 0.f)}) {
        // An emptied box would give a negative width here; the minimum keeps the scroll sums
        // sensible.
        const float visible = std::max(box.width - 2.f * pad - room, fontSize);
        const float caretX = textWidth(field->buffer.view().substr(0, field->model.caret()), fontSize);
        // With 100 visible and the caret at 130, the field scrolls to 30. When the caret then goes
        // back to 20, the next line brings the scroll down to 20.
        if (caretX - field->scrolled > visible) field->scrolled = caretX - visible;
        if (caretX < field->scrolled) field->scrolled = caretX;
        if (field->buffer.empty()) field->scrolled = 0.f;
    }
}

// The bar's step for one frame. When inactive it takes no presses or keys but still refreshes the
// matches, as the text may have changed.
FindBarView FindBar::update(const Frame& frame, const Keystrokes& keys, TextModel& text, Clipboard* clipboard,
                            sf::FloatRect textArea, float fontSize, bool active) {
    // Cleared at the start so that a request lasts for one update; otherwise the view would be
    // pulled back to the match on each frame.
    scrollWanted = false;
    FindBarView view;
    if (active) {
        if (isOpen()) layout(textArea, fontSize);
        takePresses(frame, text);
        view.takesKeys = read(keys, text, clipboard);
    } else {
        refreshMatches(text);
    }
    if (isOpen()) {
        // Placed a second time because the presses and keys may have opened the bar, changed its
        // mode or moved a caret since the first layout.
        layout(textArea, fontSize);
        view.box = bar;
    }
    // Points at the bar's own list, so it is valid while the bar lives and its contents change
    // with later updates.
    view.matches = &found;
    view.scroll = scrollWanted;
    view.scrollTo = scrollOffset;
    return view;
}

// Paints from what layout stored and changes nothing in the bar. Frames go first and text after,
// since later calls cover earlier ones.
void FindBar::draw(ImDrawList& list) const {
    if (!isOpen()) return;
    ImFont* font = ImGui::GetFont();
    const float pad = textSize * 0.4f;
    auto at = [](float x, float y) { return ImVec2(x, y); };
    auto corner = [](const sf::FloatRect& r) { return ImVec2(r.left + r.width, r.top + r.height); };
    // Opaque: the text under the bar must not show through its fields.
    ImVec4 backdrop = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
    backdrop.w = 1.f;
    const ImU32 background = ImGui::GetColorU32(backdrop);
    const ImU32 border = ImGui::GetColorU32(ImGuiCol_Border);
    const ImU32 frameColour = ImGui::GetColorU32(ImGuiCol_FrameBg);
    const ImU32 activeColour = ImGui::GetColorU32(ImGuiCol_FrameBgActive);
    const ImU32 onColour = ImGui::GetColorU32(ImGuiCol_ButtonActive);
    const ImU32 buttonColour = ImGui::GetColorU32(ImGuiCol_Button);
    const ImU32 hoverColour = ImGui::GetColorU32(ImGuiCol_ButtonHovered);
    const ImU32 textColour = ImGui::GetColorU32(ImGuiCol_Text);
    const ImU32 dimColour = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    const ImU32 selectionColour = ImGui::GetColorU32(ImGuiCol_TextSelectedBg);

    list.AddRectFilled(at(bar.left, bar.top), corner(bar), background, pad * 0.5f);
    list.AddRect(at(bar.left, bar.top), corner(bar), border, pad * 0.5f);

    auto label = [&](const sf::FloatRect& box, const char* text, ImU32 colour) {
        const float w = textWidth(text, textSize);
        list.AddText(font, textSize, at(box.left + (box.width - w) * 0.5f, box.top + (box.height - textSize) * 0.5f),
                     colour, text);
    };
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    auto buttonBox = [&](const sf::FloatRect& box, const char* text, bool on) {
        const bool hovered = contains(box, sf::Vector2f(mouse.x, mouse.y));
        // An option that is on keeps its colour under the pointer, so its state stays readable
        // while hovered.
        list.AddRectFilled(at(box.left, box.top), corner(box), on ? onColour : hovered ? hoverColour : buttonColour,
                           pad * 0.3f);
        label(box, text, textColour);
    };
    // Draws one field: its frame, a dim note at the right, then the selection, the text and the
    // caret. The selection and caret show just in the focused field.
    auto field = [&](const Input& input, const sf::FloatRect& box, bool focus, const std::string& note) {
        list.AddRectFilled(at(box.left, box.top), corner(box), focus ? activeColour : frameColour, pad * 0.3f);
        const float left = box.left + textSize * 0.3f;
        const float y = box.top + (box.height - textSize) * 0.5f;
        float noteWidth = 0.f;
        if (!note.empty()) {
            noteWidth = textWidth(note, textSize) + pad;
            list.AddText(font, textSize, at(box.left + box.width - noteWidth, y), dimColour, note.c_str());
        }
        const ImVec2 clipMin = at(box.left + 1.f, box.top);
        // The clip ends where the note begins, so a long needle is cut off there and doesn't run
        // through the count.
        const ImVec2 clipMax = at(box.left + box.width - noteWidth, box.top + box.height);
        list.PushClipRect(clipMin, clipMax, true);
        const std::string_view text = input.buffer.view();
        const TextModel::Range selected = input.model.selection();
        if (focus && !selected.empty()) {
            // Widths are measured from the start of the text and then shifted by the scroll, just
            // as for the text and the caret, so the three stay aligned.
            const float from = textWidth(text.substr(0, selected.begin), textSize) - input.scrolled;
            const float to = textWidth(text.substr(0, selected.end), textSize) - input.scrolled;
            list.AddRectFilled(at(left + from, y), at(left + to, y + textSize), selectionColour);
        }
        list.AddText(font, textSize, at(left - input.scrolled, y), textColour, text.data(), text.data() + text.size());
        if (focus) {
            const float x = left + textWidth(text.substr(0, input.model.caret()), textSize) - input.scrolled;
            list.AddLine(at(x, y), at(x, y + textSize), textColour, 1.f);
        }
        // Has to pair with the push above, or what is drawn next would be cut to this field.
        list.PopClipRect();
    };

    buttonBox(closeButton, closeLabel, false);
    if (shown == Mode::goToLine) {
        list.AddText(font, textSize, at(bar.left + pad, lineBox.top + (rowHeight - textSize) * 0.5f), textColour,
                     lineLabel);
        field(lineInput, lineBox, focused == Field::line, "");
        // The hint or the complaint goes under the bar.
        list.AddText(font, textSize, at(lineBox.left, bar.top + bar.height + pad * 0.5f), dimColour, said.c_str());
        return;
    }
    // The status words go inside the find field as its note, where go-to-line mode puts them under
    // the bar.
    field(findInput, findBox, focused == Field::find, said);
    buttonBox(caseButton, caseLabel, findOptions.matchCase);
    buttonBox(wordButton, wordLabel, findOptions.wholeWord);
    buttonBox(previousButton, previousLabel, false);
    buttonBox(nextButton, nextLabel, false);
    if (shown == Mode::replace) {
        field(replaceInput, replaceBox, focused == Field::replace, "");
        buttonBox(replaceButton, replaceLabel, false);
        buttonBox(replaceAllButton, replaceAllLabel, false);
    }
}
