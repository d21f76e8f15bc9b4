#pragma once
// The vault's session: which screen it is on, the master password once typed, the documents'
// IV, what the auto-lock watches, and the sealed work a lock leaves for the next unlock.
#include <cstdint>
#include <string>

#include "crypto/SecretBytes.h"
#include "platform/TimeSource.h"

struct Session {
    explicit Session(const TimeSource& time) : idleClock(time) {}

    // 0: set-up screen (no login record yet), 1: locked, 2: unlocked.
    std::int32_t stage = 0;
    // Held only while unlocked.
    SecretBytes MasterKey;
    // Seals the editor's work at a lock; derived at unlock, held only while unlocked.
    SecretBytes sealKey;
    // The editor's work as the last lock sealed it; opened and dropped at the next unlock.
    std::string sealedWork;
    unsigned char DocumentIv[16] = {};
    // Since the last key or pointer activity in the focused window.
    Clock idleClock;
    bool keyActivity = false;
    bool pointerMoved = false;
    std::int32_t autoLockMinutes = 5;
};
