/*
 * Opens a listed file in the editor: the document is decrypted or read first, and only when that
 * succeeds do the title, the open flag, the status line and the draft follow.
 */
#include "documents/OpenInEditor.h"

#include "auth/Session.h"
#include "documents/DocumentState.h"
#include "documents/OpenDocument.h"
#include "documents/WorkDrafts.h"
#include "ui/StatusLine.h"

bool openInEditor(const Session& session, DocumentState& document, bool& editorOpen, StatusLine& status,
                  WorkDrafts& drafts, const std::string& path, const std::string& name, EntryKind kind) {
    std::string whyNot;
    if (!openDocumentOfKind(kind, document.openDocument, path, session.MasterKey, session.DocumentIv,
                            document.editorBuffer, whyNot)) {
        status.failed("Not opened: " + whyNot);
        return false;
    }
    document.docTitle = name;
    editorOpen = true;
    // A read-only document still counts as opened: the reason goes out as a failure, yet the call
    // returns true.
    if (document.openDocument.readOnly) status.failed(name + ": " + notEditableReason);
    else status.done("Opened " + name);
    drafts.restoreFor(session, document, status);
    return true;
}
