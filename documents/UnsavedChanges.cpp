/*
 * Holds one action back until the user decides about unsaved edits. proceed stores it, answer
 * turns the choice into a save request or a drop, and runPending runs it, called by saveFinished
 * or by the caller. A stored action is itself the sign that a question is open.
 */
#include "documents/UnsavedChanges.h"

#include <utility>

#include "documents/DocumentState.h"
#include "platform/Paths.h"

void UnsavedChanges::proceed(const DocumentState& document, Action action) {
    if (!document.unsaved()) {
        action();
        return;
    }
    pending = std::move(action);
    name = document.docTitle.empty() ? Paths::fileName(document.openDocument.path) : document.docTitle;
    awaitingSave = false;
}

bool UnsavedChanges::answer(Answer answer, DocumentState& document) {
    if (!asking() || awaitingSave) return false;
    switch (answer) {
        case Answer::none: return false;
        case Answer::save:
            awaitingSave = true;
            document.openDocument.saveRequested = true;
            return false;
        case Answer::discard: return true;
        case Answer::cancel: forget(); return false;
    }
    return false;
}

void UnsavedChanges::saveFinished(const SaveOutcome& outcome) {
    if (!awaitingSave || !outcome.attempted) return;
    awaitingSave = false;
    if (outcome.saved) runPending();
}

void UnsavedChanges::runPending() {
    // Moved out and cleared first, so a new question the action may raise through proceed isn't
    // erased afterwards.
    Action action = std::move(pending);
    forget();
    if (action) action();
}

void UnsavedChanges::forget() {
    pending = nullptr;
    name.clear();
    awaitingSave = false;
}
