#pragma once
// The words for a paste refused because it does not fit, the same wherever text is pasted.
#include <cstddef>
#include <string>

// clipboardBytes: what the paste would add; room: what the text can still take.
[[nodiscard]] std::string refusedPasteMessage(std::size_t clipboardBytes, std::size_t room);
