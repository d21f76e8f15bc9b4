#pragma once
// The vault's session: which screen it is on, the master password once typed, the documents'
// IV, and what the auto-lock watches.
#include <cstdint>
#include <string>

#include "platform/TimeSource.h"

struct Session {
    explicit Session(const TimeSource& time) : idleClock(time) {}

    // 0: set-up screen (no login record yet), 1: locked, 2: unlocked.
    std::int32_t stage = 0;
    std::string MasterKey;
    unsigned char DocumentIv[16] = {};
    // Since the last key or pointer activity in the focused window.
    Clock idleClock;
    bool keyActivity = false;
    bool pointerMoved = false;
    std::int32_t autoLockMinutes = 5;
};
