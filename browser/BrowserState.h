#pragma once
// What the drive list, the path field and the file list share: the shown folder's text, the
// requests to list it again, the two scroll offsets, and which place has the keyboard.
#include <cstdint>
#include <string>

#include "ui/KeyboardFocus.h"

struct BrowserState {
    // The folder shown, as typed or browsed to; a listed folder ends in "/".
    std::string pathText;
    // The path changed since the file list last read it.
    bool pathChanged = false;
    bool reloadListing = false;
    // The rows shown and the listing under way are dropped before the next one starts: another
    // drive was chosen. The file list clears it when it does so.
    bool dropShownRows = false;
    // Text was typed into the path field since it was last listed.
    bool searchTyped = false;
    std::int32_t entryCount = 0;
    std::int32_t driveScroll = 0;
    std::int32_t fileScroll = 0;
    // The last wheel notch: 1 up, -1 down, 0 none waiting.
    std::int32_t wheelDirection = 0;
    // The path field, the file list or the editor: the one that takes the keys.
    KeyboardFocus keyboardFocus;
};
