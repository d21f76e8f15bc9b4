/*
 * Keeps the one place that has the keyboard and moves it round a ring of stops as a frame's key
 * presses are followed.
 */
#include "ui/KeyboardFocus.h"

bool KeyboardFocus::movesFocus(const Keystroke& press, FocusPlace from) {
    if (press.key != sf::Keyboard::Tab || press.alt) return false;
    return press.control || from != FocusPlace::editor;
}

FocusPlace KeyboardFocus::next(FocusPlace from, bool backwards, bool editorShown) {
    constexpr FocusPlace order[] = {FocusPlace::pathField, FocusPlace::fileList, FocusPlace::editor};
    const int stops = editorShown ? 3 : 2;
    int at = 0;
    while (at < 3 && order[at] != from) ++at;
    // A place that is no stop now (the editor just closed) counts as the last one.
    if (at >= stops) at = stops - 1;
    // Going back adds stops - 1 to avoid a negative index: from the path field with three stops,
    // (0 + 2) % 3 is the editor.
    return order[(at + (backwards ? stops - 1 : 1)) % stops];
}

bool KeyboardFocus::follow(const Keystrokes& keys, bool editorShown) {
    const FocusPlace before = current;
    if (current == FocusPlace::editor && !editorShown) current = FocusPlace::fileList;
    for (const Keystroke& press : keys.keys()) {
        // Each press starts from where the previous one led, so two Tabs in one frame move two
        // stops.
        if (movesFocus(press, current)) current = next(current, press.shift, editorShown);
    }
    return current != before;
}
