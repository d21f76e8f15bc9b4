/*
 * Feeds key presses to KeyboardFocus and checks which place has the keys afterwards. Keystrokes
 * collects the presses of one frame, and follow takes them in order, moving round path field, file
 * list and editor, or between the first two while no editor is shown. The table starts a new focus
 * for each row; the second test carries one focus over two frames.
 */
#include <gtest/gtest.h>

#include "ui/KeyboardFocus.h"

namespace {

using Key = sf::Keyboard::Key;
constexpr FocusPlace path = FocusPlace::pathField;
constexpr FocusPlace list = FocusPlace::fileList;
constexpr FocusPlace editor = FocusPlace::editor;

// Gives failures a readable place. Without a default case a compiler can warn when a new place is
// missing here; the "?" covers a value outside the enumeration.
const char* nameOf(FocusPlace place) {
    switch (place) {
        case FocusPlace::pathField: return "path field";
        case FocusPlace::fileList: return "file list";
        case FocusPlace::editor: return "editor";
    }
    return "?";
}

TEST(KeyboardFocusTest, TabMovesRoundThePlacesShownAndTabInTheEditorIsTheText) {
    const struct {
        FocusPlace from;
        Key key;
        bool control, shift, alt, editorShown;
        FocusPlace to;
    } cases[] = {
        {path, Key::Tab, false, false, false, false, list},
        {list, Key::Tab, false, false, false, false, path},  // round, past no editor
        {list, Key::Tab, false, false, false, true, editor},
        {editor, Key::Tab, false, false, false, true, editor},  // the text's tab
        {editor, Key::Tab, false, true, false, true, editor},
        {editor, Key::Tab, true, false, false, true, path},
        {editor, Key::Tab, true, true, false, true, list},
        {path, Key::Tab, false, true, false, true, editor},
        {path, Key::Tab, false, true, false, false, list},
        {list, Key::Tab, true, true, false, true, path},
        {list, Key::Tab, false, false, true, true, list},  // Alt+Tab is the desktop's
        {list, Key::Enter, false, false, false, true, list},
        {editor, Key::Tab, true, false, false, false, path},  // the editor closed: from the list's place
        {editor, Key::A, false, false, false, false, list},
    };
    for (const auto& c : cases) {
        KeyboardFocus focus;
        focus.set(c.from);
        Keystrokes keys;
        keys.press(c.key, c.control, c.shift, c.alt);
        focus.follow(keys, c.editorShown);
        // One side is made a std::string so that the names are compared by their text and not by
        // their addresses.
        EXPECT_EQ(nameOf(focus.place()), std::string(nameOf(c.to)))
            << nameOf(c.from) << " ctrl " << c.control << " shift " << c.shift << " alt " << c.alt << " editor "
            << c.editorShown;
    }
}

TEST(KeyboardFocusTest, PressesOfOneFrameAreTakenInOrder) {
    KeyboardFocus focus;
    EXPECT_TRUE(focus.is(list)) << "the list has the keys to begin with";
    Keystrokes keys;
    keys.press(Key::Tab, false, false, false);  // to the editor
    keys.press(Key::Tab, false, false, false);  // the editor's own
    keys.press(Key::Tab, true, false, false);   // to the path field
    keys.press(Key::Tab, false, false, false);  // to the list
    // The result tells whether the frame ended at another place than it began, not whether
    // something moved: list, editor, editor, path field, list gives false.
    EXPECT_FALSE(focus.follow(keys, true)) << "round to where it began";
    EXPECT_TRUE(focus.is(list));
    // Drops the four presses already followed, so the second frame holds just the Shift+Tab, which
    // goes from the list back to the path field.
    keys.clear();
    keys.press(Key::Tab, false, true, false);
    EXPECT_TRUE(focus.follow(keys, true));
    EXPECT_TRUE(focus.is(path));
}

}  // namespace
