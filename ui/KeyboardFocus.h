#pragma once
// Which of the browser's places takes the keyboard: the path field, the file list or the editor,
// and the presses that move it on. One stated place, so a key goes to exactly one of them.
#include <cstdint>

#include "ui/Keystrokes.h"

enum class FocusPlace : std::uint8_t { pathField, fileList, editor };

class KeyboardFocus {
public:
    [[nodiscard]] FocusPlace place() const { return current; }
    [[nodiscard]] bool is(FocusPlace place) const { return current == place; }
    void set(FocusPlace place) { current = place; }

    // Tab and Shift+Tab move on from the path field and the file list; Ctrl+Tab and
    // Ctrl+Shift+Tab from anywhere. Tab alone in the editor is the text's (it types a tab, or
    // moves between the find bar's fields). Alt+Tab belongs to the desktop.
    [[nodiscard]] static bool movesFocus(const Keystroke& press, FocusPlace from);
    // The place after from, in the order path field, file list, editor and round again; the
    // editor is a stop only while it is shown.
    [[nodiscard]] static FocusPlace next(FocusPlace from, bool backwards, bool editorShown);
    // Takes this frame's presses in order; true when the place changed.
    bool follow(const Keystrokes& keys, bool editorShown);

private:
    FocusPlace current = FocusPlace::fileList;
};
