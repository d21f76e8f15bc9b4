#pragma once
// Where the user was in the open text: the selection and the scroll. Kept across a lock (sealed
// with the work, put back after the unlock) so the text comes back as it was left. Offsets are
// bytes into the text; top is the first byte of the first row in view.
#include <cstddef>

struct EditorView {
    std::size_t anchor = 0;
    std::size_t caret = 0;
    std::size_t top = 0;
};
