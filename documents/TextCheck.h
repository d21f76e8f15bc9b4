#pragma once
// Whether bytes are text the editor can show and save back unchanged.
#include <string_view>

// True for well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond U+10FFFF, no
// sequence cut off at the end) without a zero byte: the editor's text ends at the first zero,
// and its decoder replaces anything malformed, so other bytes would not survive an edit.
[[nodiscard]] bool isEditableText(std::string_view bytes);
