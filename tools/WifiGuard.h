#pragma once
#include <cstdint>
#include <string>

#include "platform/TimeSource.h"
#include "platform/WirelessService.h"

enum class VaultStage;

// Everything the guard keeps between frames: its four flags and two counters, what it last
// wrote, when it may ask a service that could not settle anything again, and what it owes the
// user.
struct GuardState {
    // A session that settles nothing (the service fails, or lists no wireless interface) is
    // tried again after this long, not on the next frame: the frame stalls while the service
    // answers, and a missing service would otherwise be asked up to 144 times a second. A
    // service that announces its changes is tried again only once it has had news as well.
    // The retry has no deadline of its own: it waits for a frame that runs anyway.
    static constexpr float retrySeconds = 3.f;

    explicit GuardState(const TimeSource& time) : retryClock(time) {}

    bool adapterDisconnected = false;
    bool reconnectDone = false;
    // The guard acts until it is done; the auto-lock disarms it.
    bool guardArmed = true;
    bool guardDone = false;
    std::int32_t disconnectFailures = 0;
    std::int32_t reconnectFailures = 0;

    // Diagnostics are written when their condition starts or changes, not on every frame
    // it lasts: the last error (or "Invalid state.") line and the last adapter listing.
    std::string lastProblem;
    std::string lastListing;

    Clock retryClock;  // since the last session that settled nothing
    bool retryPending = false;

    // The guard took a live connection down and has not brought it back: the interface and
    // the profile that was up on it. The auto-lock clears the four flags but not this, so
    // the exit step still knows what is owed.
    bool tookDown = false;
    std::string interfaceId;
    WirelessNetwork previous;

    bool exitHandled = false;  // restoreOnExit has run
};

// Keeps the first wireless interface offline while the master password is created or typed,
// and gives back what it took down: after the first unlock it reconnects the profile that
// was up before, and if the window closes while that is still owed, it reconnects on exit.
// Runs once per frame; frames on which nothing can change make no service call.
class WifiGuard {
public:
    static void run(WirelessService& wireless, GuardState& state, VaultStage stage);

    // The exit step: reconnects the interface if the guard took its connection down and has
    // not brought it back, in any stage. Acts once, however often it is called.
    static void restoreOnExit(WirelessService& wireless, GuardState& state);

    // The lock's step: clears the four flags, so the guard stays disarmed for the rest of the
    // run; what it still owes stays for the exit step.
    static void disarmAtLock(GuardState& state);
};
