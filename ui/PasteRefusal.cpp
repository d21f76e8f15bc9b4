/*
 * Words the refusal from the two byte counts, which go in unchanged.
 */
#include "ui/PasteRefusal.h"

std::string refusedPasteMessage(std::size_t clipboardBytes, std::size_t room) {
    return "Not pasted: the clipboard holds " + std::to_string(clipboardBytes) + " bytes of text, the field has room for " +
           std::to_string(room);
}
