#pragma once
// Locking: the auto-lock's clock, and the steps every lock takes (the auto-lock's, a manual one's,
// one when the user leaves the machine). The App runs them in order: seal the editor's work,
// wipe every secret, then return the session to the locked stage.
#include <string>

struct DocumentState;
struct GuardState;
struct Session;
class SecureRandom;
class UnlockScreen;

// Restarts the idle clock on activity; true when an unlocked vault has seen none for its minutes.
// Runs every frame, in every stage.
[[nodiscard]] bool autoLockDue(Session& session);

// Seals the open document's text (unsaved edits included), path, title, whether the editor
// was open, whether the text is read-only, the kind it was opened as and the place in it into
// session.sealedWork, then wipes them from the document state. A seal that fails
// (no key, no random nonce) is reported on standard error; the work is wiped all the same, as a
// locked vault must hold no plaintext.
void sealWork(Session& session, DocumentState& document, bool& editorOpen, SecureRandom& random);

// At unlock: opens session.sealedWork under session.sealKey and puts the work back as it was
// (the place for the editor to take back: document.placeToRestore), then drops the seal. False, leaving the editor closed and saying why in whyNot, when it does not
// open. True with nothing done when there is no seal.
[[nodiscard]] bool reopenWork(Session& session, DocumentState& document, bool& editorOpen, std::string& whyNot);

// Wipes the session's keys and returns it to the locked stage: the unlock field emptied, the
// wireless guard disarmed for the rest of the run (WifiGuard::disarmAtLock).
void lockSession(Session& session, UnlockScreen& unlockScreen, GuardState& guard);
