#pragma once
// The auto-lock: returns an unlocked vault to the locked stage once no held key and no pointer
// movement has been seen for the set minutes. Runs every frame, in every stage.
struct GuardState;
struct Session;
class UnlockScreen;

void checkAutoLock(Session& session, UnlockScreen& unlockScreen, GuardState& guard);
// Returns an unlocked vault to the locked stage. Every lock does exactly this, whatever asked
// for it: the idle clock, the user leaving the machine.
void lockVault(Session& session, UnlockScreen& unlockScreen, GuardState& guard);
