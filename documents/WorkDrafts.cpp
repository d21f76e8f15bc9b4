#include "documents/WorkDrafts.h"

#include <iostream>

#include "ui/StatusLine.h"
#include "auth/Session.h"
#include "documents/DocumentState.h"
#include "documents/TextCheck.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "platform/DiagnosticText.h"

namespace {

DraftSource sourceOf(const DocumentState& document, bool editorOpen) {
    const OpenDocument& open = document.openDocument;
    return DraftSource{document.editorBuffer.view(), open.path, document.docTitle, editorOpen, open.readOnly,
                       open.kind, document.place};
}

}  // namespace

void WorkDrafts::follow(const Session& session, const DocumentState& document, bool editorOpen, sf::Time now) {
    if (session.stage != VaultStage::unlocked) return;
    if (document.edits() != seenEdits) {
        seenEdits = document.edits();
        if (document.unsaved()) {
            schedule.edited(now);
        } else if (drafted || schedule.pending()) {
            // Typed back to the saved text: nothing is left to keep.
            drop(session, document.openDocument.path);
        }
    }
    if (schedule.due(now) && document.unsaved() && document.isOpen()) {
        store.writeLater(session.sealKey, sourceOf(document, editorOpen));
        drafted = true;
        schedule.drafted();
    }
}

void WorkDrafts::drop(const Session& session, const std::string& documentPath) {
    schedule.clear();
    drafted = false;
    // Whether or not this session drafted it: the removal is counted in the draft record, so a
    // copy of any earlier draft of the document, put back later, never comes back over this.
    if (!documentPath.empty()) store.remove(session.sealKey, documentPath);
}

void WorkDrafts::forget(const Session& session, const std::string& documentPath) {
    schedule.clear();
    drafted = false;
    if (!documentPath.empty()) store.remove(session.sealKey, documentPath);
}

void WorkDrafts::atLock(const Session& session, const DocumentState& document, bool editorOpen) {
    schedule.clear();
    if (!document.unsaved() || !document.isOpen()) return;
    std::string error;
    if (store.writeNow(session.sealKey, sourceOf(document, editorOpen), error)) {
        drafted = true;
    } else {
        DiagnosticText::writeLine(std::cerr, "Error keeping a draft of " + document.openDocument.path + " at lock: " + error);
    }
}

void WorkDrafts::takeIn(const Seal::Work& work, DocumentState& document, StatusLine& status) {
    if (!document.editorBuffer.assign(work.text.view())) return;
    // The draft's text is what the editor now holds, whatever the file held.
    document.openDocument.readOnly = work.readOnly || !isEditableText(work.text.view());
    // Back where the edits were made.
    document.place = placeOf(work);
    document.placeToRestore = true;
    document.adoptAsEdit();
    seenEdits = document.edits();
    drafted = true;
    const std::string name = document.docTitle.empty() ? Paths::fileName(document.openDocument.path)
                                                       : document.docTitle;
    status.done("Restored unsaved edits of " + name);
}

void WorkDrafts::restoreNewest(const Session& session, DocumentState& document, bool& editorOpen,
                               StatusLine& status) {
    Seal::Work work;
    std::string whyNot;
    const DraftStore::Found found = store.mostRecent(session.sealKey, work, whyNot);
    if (found == DraftStore::Found::unusable) status.failed(whyNot);
    if (found != DraftStore::Found::draft) return;
    // The file's own text first, so typing back to it counts as saved again.
    const std::string path(work.path.view());
    std::string openError;
    std::string title(work.title.view());
    document.close();
    const EntryKind kind = work.stateRecorded ? work.kind : documentKindOf(path);
    const bool opened = openDocumentOfKind(kind, document.openDocument, path, session.MasterKey, session.DocumentIv,
                                           document.editorBuffer, openError);
    if (!opened) {
        // The file is gone or unreadable: the draft is all there is, unsaved against nothing.
        document.openDocument.path = path;
        document.openDocument.kind = kind;
    }
    document.docTitle = title;
    document.track();
    takeIn(work, document, status);
    editorOpen = true;
}

bool WorkDrafts::restoreFor(const Session& session, DocumentState& document, StatusLine& status) {
    Seal::Work work;
    std::string whyNot;
    const DraftStore::Found found = store.load(document.openDocument.path, session.sealKey, work, whyNot);
    if (found == DraftStore::Found::unusable) status.failed(whyNot);
    if (found != DraftStore::Found::draft) return false;
    document.track();
    takeIn(work, document, status);
    return true;
}

void WorkDrafts::report(StatusLine& status) {
    std::string message;
    while (store.takeReport(message)) status.failed(message);
}
