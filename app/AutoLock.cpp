/*
 * Decides when an idle vault locks and carries the editor's work across the lock. sealWork packs
 * the document into session.sealedWork and empties the document, lockSession then wipes the keys,
 * and reopenWork reverses the packing after an unlock. The order matters: sealWork needs
 * session.sealKey, which lockSession wipes, so the key has to be back in the session before
 * reopenWork runs.
 */
#include "app/AutoLock.h"

#include <iostream>
#include <utility>

#include "auth/Session.h"
#include "auth/UnlockScreen.h"
#include "crypto/Seal.h"
#include "documents/DocumentState.h"
#include "documents/DraftStore.h"
#include "documents/TextCheck.h"
#include "tools/WifiGuard.h"
#include "platform/DiagnosticText.h"

bool autoLockDue(Session& session) {
    if (session.keyActivity || session.pointerMoved) session.idleClock.restart();
    // In double, so no number of minutes wraps round into a limit that has already passed.
    const double idleSeconds = static_cast<double>(session.idleClock.getElapsedTime().asMicroseconds()) / 1e6;
    // The comparison is strict: with autoLockMinutes at 5 the limit is 300.0 seconds, and exactly
    // 300 is not yet due.
    return session.stage == VaultStage::unlocked && idleSeconds > static_cast<double>(session.autoLockMinutes) * 60.0;
}

void sealWork(Session& session, DocumentState& document, bool& editorOpen, SecureRandom& random) {
    Seal::Work work;
    work.text.assign(document.editorBuffer.view());
    work.path.assign(document.openDocument.path);
    work.title.assign(document.docTitle);
    work.editorOpen = editorOpen;
    work.unsaved = document.unsaved();
    work.stateRecorded = true;
    work.readOnly = document.openDocument.readOnly;
    work.kind = document.openDocument.kind;
    work.place = sealablePlace(document.place);
    std::string error;
    session.sealedWork.clear();
    if (!Seal::close(session.sealKey, work, random, session.sealedWork, error)) {
        // An empty sealedWork is how reopenWork recognises that there is nothing to reopen, so a
        // failed seal must leave no partial bytes here.
        session.sealedWork.clear();
        DiagnosticText::writeLine(std::cerr, "Error sealing the open document at lock: " + error);
    }
    // Only what tells the file apart stays beside the seal; its names go with the path.
    session.sealedFile = std::move(document.openDocument.file);
    session.sealedFile.forgetNames();
    // Comes last, because the copies above and the move of the file all read from the document.
    document.close();
    editorOpen = false;
}

bool reopenWork(Session& session, DocumentState& document, bool& editorOpen, std::string& whyNot) {
    if (session.sealedWork.empty()) return true;
    Seal::Work work;
    std::string error;
    const bool opened = Seal::open(session.sealKey, session.sealedWork, work, error);
    // Dropped before the result is checked, so a seal gets one attempt: after a failure the next
    // call finds it empty and returns true.
    session.sealedWork.clear();
    DurableFile::HeldFile file = std::move(session.sealedFile);
    // The buffer is filled only if the seal opened, and a refused text returns before path, title
    // or flags are touched.
    if (!opened || !document.editorBuffer.assign(work.text.view())) {
        editorOpen = false;
        whyNot = opened ? "the document no longer fits the editor" : error;
        DiagnosticText::writeLine(std::cerr, "Error reopening the document sealed at lock: " + whyNot);
        return false;
    }
    document.openDocument.path.assign(work.path.view());
    document.openDocument.file = std::move(file);
    // Needs the path restored above.
    DurableFile::rehold(document.openDocument.path, document.openDocument.file);
    document.docTitle.assign(work.title.view());
    // A text that would not survive an edit stays shown only, whatever the seal says; an older
    // seal's kind is its path's.
    document.openDocument.readOnly = work.readOnly || !isEditableText(work.text.view());
    document.openDocument.kind = work.stateRecorded ? work.kind : documentKindOf(document.openDocument.path);
    document.place = placeOf(work);
    document.placeToRestore = true;
    if (work.unsaved) document.markUnsaved();
    editorOpen = work.editorOpen;
    return true;
}

void lockSession(Session& session, UnlockScreen& unlockScreen, GuardState& guard) {
    // sealedWork and sealedFile stay in the session, since reopenWork takes them from there.
    session.MasterKey.wipe();
    session.sealKey.wipe();
    session.stage = VaultStage::locked;
    unlockScreen.forgetTyped();
    WifiGuard::disarmAtLock(guard);
}
