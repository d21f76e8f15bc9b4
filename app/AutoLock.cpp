#include "app/AutoLock.h"

#include "auth/Session.h"
#include "auth/UnlockScreen.h"
#include "tools/WifiGuard.h"

void checkAutoLock(Session& session, UnlockScreen& unlockScreen, GuardState& guard) {
    if (session.keyActivity || session.pointerMoved) session.idleClock.restart();
    // In double, so no number of minutes wraps round into a limit that has already passed.
    const double idleSeconds = static_cast<double>(session.idleClock.getElapsedTime().asMicroseconds()) / 1e6;
    if (session.stage != 2 || !(idleSeconds > static_cast<double>(session.autoLockMinutes) * 60.0)) return;
    lockVault(session, unlockScreen, guard);
}

void lockVault(Session& session, UnlockScreen& unlockScreen, GuardState& guard) {
    session.stage = 1;
    unlockScreen.typedPassword.clear();
    unlockScreen.maskedPassword.clear();
    unlockScreen.typedText.setString(unlockScreen.maskedPassword + "_");
    guard.adapterDisconnected = false;
    guard.reconnectDone = false;
    guard.guardArmed = false;
    guard.guardDone = false;
}
