#pragma once
// The vault's session: which screen it is on, the master password once typed, the documents'
// IV, what the auto-lock watches, and the sealed work a lock leaves for the next unlock.
#include <cstdint>
#include <string>

#include "platform/DurableFile.h"
#include "platform/SecretBytes.h"
#include "platform/TimeSource.h"

// Which screen the vault is on. A restart never restores unlocked: it always asks again.
enum class VaultStage {
    setUp,     // no login record yet: the set-up screen creates the master password
    locked,    // a record exists: the unlock screen asks for the password
    unlocked,  // the password was proven; the key is held
};

struct Session {
    explicit Session(const TimeSource& time) : idleClock(time) {}

    VaultStage stage = VaultStage::setUp;
    // Held only while unlocked.
    SecretBytes MasterKey;
    // Seals the editor's work at a lock; derived at unlock, held only while unlocked.
    SecretBytes sealKey;
    // The editor's work as the last lock sealed it; opened and dropped at the next unlock.
    std::string sealedWork;
    // The sealed document's folder, still held, and what tells its file apart (no name: the path
    // is sealed), so the first save after the unlock replaces the file that was opened and
    // nothing put in its place meanwhile.
    DurableFile::HeldFile sealedFile;
    unsigned char DocumentIv[16] = {};
    // Since the last key or pointer activity in the focused window.
    Clock idleClock;
    bool keyActivity = false;
    bool pointerMoved = false;
    std::int32_t autoLockMinutes = 5;
};
