#pragma once
// The document the editor shows: its path and pending requests, its name on the editor's title
// bar, and the text buffer.
#include <string>

#include "documents/OpenDocument.h"

struct DocumentState {
    OpenDocument openDocument;
    std::string docTitle;
    EditorBuffer editorBuffer;
};
