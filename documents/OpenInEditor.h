#pragma once
// Opening a listed document or table in the editor: the open itself with the session's key and
// IV, the editor's title, the status line's word on it, and the document's own draft of unsaved
// edits, if it has one.
#include <string>

#include "platform/EntryKind.h"

struct DocumentState;
struct Session;
class StatusLine;
class WorkDrafts;

// Opens the file at path (listed as name, of kind) in the editor and shows it. A file that is
// refused (not a document of this key, too large, not a regular file) leaves the editor and its
// title as they were; the status line says why. Returns whether it opened.
bool openInEditor(const Session& session, DocumentState& document, bool& editorOpen, StatusLine& status,
                  WorkDrafts& drafts, const std::string& path, const std::string& name, EntryKind kind);
