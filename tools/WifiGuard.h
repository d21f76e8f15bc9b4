#pragma once
#include <cstdint>

#include "platform/WirelessService.h"

// Keeps the first wireless interface offline while the master password is created or typed,
// and connects it once to the first listed network after the vault is first unlocked. Runs
// once per frame; all of its state lives in the App's flags and counters.
class WifiGuard {
public:
    static void run(WirelessService& wireless, std::int32_t stage, bool& adapterDisconnected, bool& reconnectDone,
                    bool& guardArmed, bool& guardDone, std::int32_t& disconnectFailures,
                    std::int32_t& reconnectFailures);
};
