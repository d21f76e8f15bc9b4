#include "tools/WifiGuard.h"

#include <cstdint>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

using Calls = std::vector<std::string>;

const std::string kListing = "Available network adapters:\n1. wlp2s0 (iwlwifi)\n2. wlan1 (ath9k)\n";
const std::string kDisconnected = "Successfully disconnected the adapter. isDisconnected = 1\n";
const std::string kReconnected = "Successfully reconnected to the network.\nDone managing internet adapter\n";
const std::string kDone = "Done managing internet adapter\n";
const Calls kDisconnect = {"open", "interfaces", "disconnect /dev/wifi0", "close"};
const Calls kReconnectHome = {"open", "interfaces", "networks /dev/wifi0", "connect /dev/wifi0 'HomeNet' bss 1",
                              "close"};
const Calls kExitReconnectHome = {"open", "networks /dev/wifi0", "connect /dev/wifi0 'HomeNet' bss 1", "close"};
const sf::Time kFrame = sf::seconds(1.f / 144.f);

struct Flags {
    bool adapterDisconnected = false;
    bool reconnectDone = false;
    bool guardArmed = true;
    bool guardDone = false;
    std::int32_t disconnectFailures = 0;
    std::int32_t reconnectFailures = 0;

    bool operator==(const Flags& o) const {
        return adapterDisconnected == o.adapterDisconnected && reconnectDone == o.reconnectDone &&
               guardArmed == o.guardArmed && guardDone == o.guardDone && disconnectFailures == o.disconnectFailures &&
               reconnectFailures == o.reconnectFailures;
    }
    // The guard keeps them in its state; a test sets and reads them here.
    void copyTo(GuardState& state) const {
        state.adapterDisconnected = adapterDisconnected;
        state.reconnectDone = reconnectDone;
        state.guardArmed = guardArmed;
        state.guardDone = guardDone;
        state.disconnectFailures = disconnectFailures;
        state.reconnectFailures = reconnectFailures;
    }
    void copyFrom(const GuardState& state) {
        adapterDisconnected = state.adapterDisconnected;
        reconnectDone = state.reconnectDone;
        guardArmed = state.guardArmed;
        guardDone = state.guardDone;
        disconnectFailures = state.disconnectFailures;
        reconnectFailures = state.reconnectFailures;
    }
};

std::ostream& operator<<(std::ostream& os, const Flags& f) {
    return os << "{disconnected " << f.adapterDisconnected << ", reconnectDone " << f.reconnectDone << ", armed "
              << f.guardArmed << ", done " << f.guardDone << ", disconnectFailures " << f.disconnectFailures
              << ", reconnectFailures " << f.reconnectFailures << "}";
}

struct Frame {
    std::string out, err;
    Calls calls;
};

// Everything several frames wrote and called, and how many sessions they opened.
struct Span {
    std::string out, err;
    Calls calls;
    int sessions = 0;

    void add(const Frame& f) {
        out += f.out;
        err += f.err;
        calls.insert(calls.end(), f.calls.begin(), f.calls.end());
        for (const std::string& c : f.calls) sessions += c == "open" ? 1 : 0;
    }
};

class WifiGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        wireless.interfaces = {{"/dev/wifi0", "wlp2s0 (iwlwifi)"}, {"/dev/wifi1", "wlan1 (ath9k)"}};
        // The strongest network in range first; the one the user was on comes later.
        wireless.networks = {{"CafeHotspot", BssType::Infrastructure},
                             {"HomeNet", BssType::Independent},
                             {"HomeNet", BssType::Infrastructure},
                             {"Workshop", BssType::Independent}};
    }

    // A new run of the program, with the interface up on HomeNet again.
    void restart() {
        flags = Flags{};
        state = GuardState(time);
        wireless.connected = true;
        wireless.active = {"HomeNet", BssType::Infrastructure};
    }

    // One frame's guard step, one frame time after the last, with what it wrote and called.
    Frame frame(VaultStage stage) {
        time.advance(kFrame);
        wireless.calls.clear();
        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        flags.copyTo(state);
        WifiGuard::run(wireless, state, stage);
        flags.copyFrom(state);
        return {out.text(), err.text(), wireless.calls};
    }

    // Frames at 144 per second for the given time.
    Span run(VaultStage stage, float seconds) {
        Span span;
        const int n = static_cast<int>(seconds * 144.f);
        for (int i = 0; i < n; ++i) {
            span.add(frame(stage));
        }
        return span;
    }

    // Frames until one asks the service (at most the given time).
    Span untilSession(VaultStage stage, float maxSeconds = GuardState::retrySeconds + 0.1f) {
        Span span;
        const int n = static_cast<int>(maxSeconds * 144.f);
        for (int i = 0; i < n && span.sessions == 0; ++i) {
            span.add(frame(stage));
        }
        return span;
    }

    // The lock's own step on the guard, as every lock of the App takes it.
    void lock() {
        flags.copyTo(state);
        WifiGuard::disarmAtLock(state);
        flags.copyFrom(state);
    }

    // The App's exit step.
    Frame quit() {
        wireless.calls.clear();
        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        WifiGuard::restoreOnExit(wireless, state);
        return {out.text(), err.text(), wireless.calls};
    }

    // Frames on which nothing can change: no call at all, and nothing written.
    void expectSilentFrames(int n, VaultStage stage) {
        const Span s = run(stage, static_cast<float>(n) / 144.f);
        EXPECT_TRUE(s.calls.empty()) << "stage " << testing::PrintToString(stage);
        EXPECT_EQ(s.out + s.err, "") << "stage " << testing::PrintToString(stage);
    }
    // The same, except that the first of them says "Invalid state." once.
    void expectInvalidStateOnce(VaultStage stage) {
        const Span s = run(stage, 2.f);
        EXPECT_TRUE(s.calls.empty()) << "stage " << testing::PrintToString(stage);
        EXPECT_EQ(s.out, "") << "stage " << testing::PrintToString(stage);
        EXPECT_EQ(s.err, "Invalid state.\n") << "stage " << testing::PrintToString(stage);
    }

    ScriptedWireless wireless;
    ManualTime time;
    GuardState state{time};
    Flags flags;
};

TEST_F(WifiGuardTest, PasswordStagesDisconnectOnceAndTheFirstUnlockReconnectsThePreviousProfile) {
    for (const VaultStage startStage : {VaultStage::setUp, VaultStage::locked}) {
        SCOPED_TRACE("start stage " + testing::PrintToString(startStage));
        restart();

        Frame f = frame(startStage);
        EXPECT_EQ(f.calls, kDisconnect);
        EXPECT_EQ(f.out, kListing + kDisconnected);
        EXPECT_EQ(f.err, "");
        Flags expected;
        expected.adapterDisconnected = true;
        EXPECT_EQ(flags, expected);

        // Nothing can change before the unlock: no call, and the state is said once.
        expectInvalidStateOnce(startStage);
        if (startStage == VaultStage::setUp) expectSilentFrames(100, VaultStage::locked);  // the password was created: locked
        EXPECT_EQ(flags, expected);

        // Not the strongest network, nor the same name of another kind: the profile that was up.
        f = frame(VaultStage::unlocked);
        EXPECT_EQ(f.calls, kReconnectHome);
        EXPECT_EQ(f.out, kReconnected) << "the listing has not changed since it was written";
        EXPECT_EQ(f.err, "");
        expected.reconnectDone = true;
        expected.guardDone = true;
        EXPECT_EQ(flags, expected);

        expectSilentFrames(3, VaultStage::unlocked);
        expectSilentFrames(2, VaultStage::locked);
        EXPECT_EQ(flags, expected);
        EXPECT_EQ(quit().calls, Calls{}) << "nothing is owed any more";
    }
}

// What the first unlocked frame does after the guard took a connection down, and the frames
// after it.
TEST_F(WifiGuardTest, UnlockOutcomes) {
    struct Case {
        const char* name;
        const char* previousName;  // the profile that was up
        BssType previousBss;
        std::uint32_t networksResult;
        std::vector<WirelessNetwork> networks;
        std::uint32_t connectResult;
        Calls tail;
        std::string out, err;
        bool reconnectDone, guardDone;
        std::int32_t reconnectFailures;
        bool stillOwed;
    };
    const std::vector<WirelessNetwork> inRange = {{"CafeHotspot", BssType::Infrastructure},
                                                  {"Workshop", BssType::Independent},
                                                  {"HomeNet", BssType::Infrastructure}};
    const Case cases[] = {
        {"the independent network that was up", "Workshop", BssType::Independent, 0, inRange, 0,
         {"connect /dev/wifi0 'Workshop' bss 2", "close"}, kReconnected, "", true, true, 0, false},
        {"connect refused", "HomeNet", BssType::Infrastructure, 0, inRange, 1203,
         {"connect /dev/wifi0 'HomeNet' bss 1", "close"}, "", "Failed to reconnect to the network: 1203\n", false,
         true, 1, true},
        {"previous network out of range, others in range", "HomeNet", BssType::Infrastructure, 0,
         {{"CafeHotspot", BssType::Infrastructure}, {"HomeNet", BssType::Independent}}, 0, {"close"}, "",
         "No available networks found to reconnect.\n", true, false, 0, true},
        {"previous profile unreadable", "", BssType::Infrastructure, 0, {{"", BssType::Infrastructure}}, 0,
         {"close"}, "", "No available networks found to reconnect.\n", true, false, 0, true},
        {"no network in range", "HomeNet", BssType::Infrastructure, 0, {}, 0, {"close"}, "",
         "No available networks found to reconnect.\n", true, false, 0, true},
        {"network list unreadable", "HomeNet", BssType::Infrastructure, 4, inRange, 0, {"close"}, "",
         "Error getting available network list: 4\n", true, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        wireless.connected = true;
        wireless.active = {c.previousName, c.previousBss};
        ASSERT_EQ(frame(VaultStage::locked).out, kListing + kDisconnected);
        wireless.networks = c.networks;
        wireless.networksResult = c.networksResult;
        wireless.connectResult = c.connectResult;

        const Frame f = frame(VaultStage::unlocked);
        Calls calls = {"open", "interfaces", "networks /dev/wifi0"};
        calls.insert(calls.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(f.calls, calls);
        EXPECT_EQ(f.out, c.out);
        EXPECT_EQ(f.err, c.err);
        Flags expected;
        expected.adapterDisconnected = true;
        expected.reconnectDone = c.reconnectDone;
        expected.guardDone = c.guardDone;
        expected.reconnectFailures = c.reconnectFailures;
        EXPECT_EQ(flags, expected);
        EXPECT_EQ(state.tookDown, c.stillOwed);

        // Settled either way: no further call in any stage; an unfinished guard says so once.
        if (c.guardDone) {
            expectSilentFrames(20, VaultStage::unlocked);
        } else {
            expectInvalidStateOnce(VaultStage::unlocked);
        }
        expectSilentFrames(5, VaultStage::locked);
        EXPECT_EQ(flags, expected);
    }
}

// A refused disconnect, and one the service declined as it could not tell what was up (and so
// could not have given it back): either is said once, and the guard is done.
TEST_F(WifiGuardTest, AFailedDisconnectEndsTheGuardBeforeAnyReconnect) {
    struct Case {
        bool unreadable;
        const char* line;
        std::int32_t failures;
    };
    for (const Case& c : {Case{false, "Failed to disconnect the adapter: 1168\n", 1},
                          Case{true,
                               "Left the adapter connected: its connection could not be read, so it could not be "
                               "restored: 1168\n",
                               0}}) {
        SCOPED_TRACE(c.line);
        restart();
        wireless.disconnectResult = 1168;
        wireless.connectionUnreadable = c.unreadable;
        Frame f = frame(VaultStage::locked);
        EXPECT_EQ(f.calls, kDisconnect);
        EXPECT_EQ(f.out, kListing);
        EXPECT_EQ(f.err, c.line);
        Flags expected;
        expected.guardDone = true;
        expected.disconnectFailures = c.failures;
        EXPECT_EQ(flags, expected);

        wireless.disconnectResult = 0;
        expectSilentFrames(2, VaultStage::locked);
        expectSilentFrames(2, VaultStage::unlocked);  // the interface it did not take offline is not reconnected
        EXPECT_EQ(flags, expected);
        EXPECT_EQ(quit().calls, Calls{});
    }
}

// A service that fails before the interface is known: its line is written once, not per
// frame; it is asked again every few seconds, not every frame; a changed code is news; and
// the guard goes on as soon as the service works again.
TEST_F(WifiGuardTest, AFailingServiceIsReportedOnceAndRetriedEveryFewSeconds) {
    struct Case {
        const char* name;
        std::uint32_t* result;
        Calls calls;
        std::string line;  // without its code
    };
    const Case cases[] = {
        {"open fails: nothing to close", &wireless.openResult, {"open"}, "Error opening WLAN handle: "},
        {"listing fails: the session is closed", &wireless.listResult, {"open", "interfaces", "close"},
         "Error enumerating interfaces: "},
    };
    for (const Case& c : cases) {
        for (const VaultStage stage : {VaultStage::setUp, VaultStage::locked}) {
            SCOPED_TRACE(std::string(c.name) + ", stage " + testing::PrintToString(stage));
            restart();
            *c.result = 1;

            Frame f = frame(stage);
            EXPECT_EQ(f.calls, c.calls);
            EXPECT_EQ(f.out, "");
            EXPECT_EQ(f.err, c.line + "1\n");

            const Span half = run(stage, GuardState::retrySeconds - 0.1f);
            EXPECT_EQ(half.sessions, 0);
            EXPECT_EQ(half.out + half.err, "");

            const Span minute = run(stage, 60.f);
            EXPECT_LE(minute.sessions, static_cast<int>(60.f / GuardState::retrySeconds) + 1);
            EXPECT_GE(minute.sessions, static_cast<int>(60.f / GuardState::retrySeconds) - 1);
            EXPECT_EQ(minute.out + minute.err, "") << "the same code is not written again";
            EXPECT_EQ(flags, Flags{});

            // Another code is written once; the first one again after it is news again.
            *c.result = 5;
            EXPECT_EQ(untilSession(stage).err, c.line + "5\n");
            *c.result = 1;
            EXPECT_EQ(untilSession(stage).err, c.line + "1\n");

            *c.result = 0;
            const Span recovered = untilSession(stage);
            EXPECT_EQ(recovered.out, kListing + kDisconnected);
            EXPECT_EQ(recovered.err, "");
            EXPECT_TRUE(flags.adapterDisconnected);
            EXPECT_TRUE(state.tookDown);
        }
    }

    // After a working session the same failure is written again.
    restart();
    wireless.interfaces.clear();
    wireless.openResult = 1;
    EXPECT_EQ(run(VaultStage::locked, 1.f).err, "Error opening WLAN handle: 1\n");
    wireless.openResult = 0;
    EXPECT_EQ(untilSession(VaultStage::locked).out, "Available network adapters:\n");
    wireless.openResult = 1;
    EXPECT_EQ(untilSession(VaultStage::locked).err, "Error opening WLAN handle: 1\n");
}

TEST_F(WifiGuardTest, AReconnectThatCannotStartYetIsRetriedEveryFewSeconds) {
    ASSERT_EQ(frame(VaultStage::locked).out, kListing + kDisconnected);
    wireless.openResult = 2;
    const Span unlocked = run(VaultStage::unlocked, 30.f);
    EXPECT_EQ(unlocked.err, "Error opening WLAN handle: 2\n");
    EXPECT_LE(unlocked.sessions, static_cast<int>(30.f / GuardState::retrySeconds) + 1);
    EXPECT_FALSE(flags.reconnectDone);

    wireless.openResult = 0;
    const Span back = untilSession(VaultStage::unlocked);
    EXPECT_EQ(back.calls, kReconnectHome);
    EXPECT_EQ(back.out, kListing + kReconnected) << "the listing after an error is news";
    EXPECT_TRUE(flags.guardDone);
}

// A machine without a wireless interface: nothing to act on. The listing is written once,
// the service is asked again every few seconds, and an adapter plugged in later is found.
TEST_F(WifiGuardTest, NoWirelessInterfaceListsOnceAndFindsOnePluggedInLater) {
    wireless.interfaces.clear();
    for (const VaultStage stage : {VaultStage::setUp, VaultStage::locked}) {
        SCOPED_TRACE("stage " + testing::PrintToString(stage));
        restart();
        const Span s = run(stage, 30.f);
        EXPECT_EQ(s.out, "Available network adapters:\n");
        EXPECT_EQ(s.err, "");
        EXPECT_LE(s.sessions, static_cast<int>(30.f / GuardState::retrySeconds) + 1);
        EXPECT_GE(s.sessions, static_cast<int>(30.f / GuardState::retrySeconds) - 1);
        EXPECT_EQ(flags, Flags{});
    }

    wireless.interfaces = {{"/dev/wifi0", "wlp2s0 (iwlwifi)"}};
    const Span plugged = untilSession(VaultStage::locked);
    EXPECT_EQ(plugged.out, "Available network adapters:\n1. wlp2s0 (iwlwifi)\n" + kDisconnected);
    EXPECT_TRUE(flags.adapterDisconnected);
}

// Where the service announces its changes, a session that found nothing to act on is followed
// by none until news comes, however long the vault stays locked; then by one, no sooner than
// the usual pause after the last.
TEST_F(WifiGuardTest, AServiceThatAnnouncesChangesIsAskedAgainOnlyAfterNews) {
    wireless.interfaces.clear();
    wireless.announcesChanges = true;
    for (const VaultStage stage : {VaultStage::setUp, VaultStage::locked}) {
        SCOPED_TRACE("stage " + testing::PrintToString(stage));
        restart();
        EXPECT_EQ(run(stage, 1.f).sessions, 1);
        EXPECT_EQ(run(stage, 60.f).sessions, 0) << "no news";

        wireless.interfaces = {{"/dev/wifi0", "wlp2s0 (iwlwifi)"}};
        wireless.changed = true;
        const Span plugged = untilSession(stage);
        EXPECT_EQ(plugged.sessions, 1);
        EXPECT_EQ(plugged.out, "Available network adapters:\n1. wlp2s0 (iwlwifi)\n" + kDisconnected);
        EXPECT_TRUE(flags.adapterDisconnected);
        wireless.interfaces.clear();
    }

    // News that came within the pause waits for its end.
    restart();
    EXPECT_EQ(run(VaultStage::locked, 1.f).sessions, 1);
    wireless.changed = true;
    EXPECT_EQ(run(VaultStage::locked, GuardState::retrySeconds - 1.1f).sessions, 0);
    EXPECT_EQ(untilSession(VaultStage::locked, 0.2f).sessions, 1);
}

// The guard took nothing down: the interface was offline already, the service never answered
// before the unlock, or there is no wireless interface. The unlock then connects nothing,
// claims no reconnect, and makes no call; the exit owes nothing.
TEST_F(WifiGuardTest, NothingTakenDownMeansNoConnectAtUnlockOrExit) {
    struct Case {
        const char* name;
        bool connected;
        std::uint32_t openResult;
        std::vector<WirelessInterface> interfaces;
        std::string lockedOut, lockedErr;
    };
    const std::vector<WirelessInterface> one = {{"/dev/wifi0", "wlp2s0 (iwlwifi)"}};
    const std::string listed = "Available network adapters:\n1. wlp2s0 (iwlwifi)\n";
    const Case cases[] = {
        {"offline before the disconnect", false, 0, one, listed + kDisconnected, "Invalid state.\n"},
        {"service missing until the unlock", true, 1, one, "", "Error opening WLAN handle: 1\n"},
        {"wired only", true, 0, {}, "Available network adapters:\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        wireless.connected = c.connected;
        wireless.openResult = c.openResult;
        wireless.interfaces = c.interfaces;
        const Span locked = run(VaultStage::locked, 10.f);
        EXPECT_EQ(locked.out, c.lockedOut);
        EXPECT_EQ(locked.err, c.lockedErr);
        EXPECT_FALSE(state.tookDown);

        wireless.openResult = 0;
        wireless.interfaces = one;
        const Frame f = frame(VaultStage::unlocked);
        EXPECT_EQ(f.calls, Calls{});
        EXPECT_EQ(f.out, kDone);
        EXPECT_EQ(f.err, "");
        EXPECT_TRUE(flags.reconnectDone);
        EXPECT_TRUE(flags.guardDone);
        expectSilentFrames(20, VaultStage::unlocked);

        const Frame atExit = quit();
        EXPECT_EQ(atExit.calls, Calls{});
        EXPECT_EQ(atExit.out + atExit.err, "");
    }
}

TEST_F(WifiGuardTest, WhenNothingCanChangeNoCallIsMadeAndTheStateIsSaidOnce) {
    struct Case {
        const char* name;
        VaultStage stage;
        bool adapterDisconnected, reconnectDone;
    };
    const Case cases[] = {
        {"unlocked, reconnect settled", VaultStage::unlocked, true, true},
        {"unlocked, settled without a disconnect", VaultStage::unlocked, false, true},
        {"locked, disconnected", VaultStage::locked, true, false},
        {"set-up, disconnected", VaultStage::setUp, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        flags.adapterDisconnected = c.adapterDisconnected;
        flags.reconnectDone = c.reconnectDone;
        const Flags before = flags;
        expectInvalidStateOnce(c.stage);
        EXPECT_EQ(flags, before);
    }
}

// Quitting while the guard still owes the connection it took down brings it back, in any
// stage; a failed exit says why on the error stream.
TEST_F(WifiGuardTest, ExitReconnectsWhatTheGuardStillOwes) {
    struct Case {
        const char* name;
        std::vector<VaultStage> stages;  // one second of frames in each
        bool autoLockAfter;
        std::uint32_t connectAtUnlock;
        std::uint32_t openAtExit, networksAtExit, connectAtExit;
        std::vector<WirelessNetwork> networksAtExitList;
        Calls calls;
        std::string out, err;
    };
    const std::vector<WirelessNetwork> home = {{"CafeHotspot", BssType::Infrastructure},
                                               {"HomeNet", BssType::Infrastructure}};
    const std::string back = "Successfully reconnected to the network.\n";
    const Case cases[] = {
        {"quit in set-up", {VaultStage::setUp}, false, 0, 0, 0, 0, home, kExitReconnectHome, back, ""},
        {"quit after set-up, locked", {VaultStage::setUp, VaultStage::locked}, false, 0, 0, 0, 0, home, kExitReconnectHome, back, ""},
        {"auto-lock before the guard saw the unlock", {VaultStage::locked}, true, 0, 0, 0, 0, home, kExitReconnectHome, back, ""},
        {"after a refused reconnect and an auto-lock", {VaultStage::locked, VaultStage::unlocked}, true, 1203, 0, 0, 0, home, kExitReconnectHome, back,
         ""},
        {"service gone at exit", {VaultStage::locked}, false, 0, 1, 0, 0, home, {"open"}, "", "Error opening WLAN handle: 1\n"},
        {"network list unreadable at exit", {VaultStage::locked}, false, 0, 0, 4, 0, home, {"open", "networks /dev/wifi0", "close"},
         "", "Error getting available network list: 4\n"},
        {"previous network gone at exit", {VaultStage::locked}, false, 0, 0, 0, 0, {{"CafeHotspot", BssType::Infrastructure}},
         {"open", "networks /dev/wifi0", "close"}, "", "No available networks found to reconnect.\n"},
        {"connect refused at exit", {VaultStage::locked}, false, 0, 0, 0, 7, home, kExitReconnectHome, "",
         "Failed to reconnect to the network: 7\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        wireless = ScriptedWireless{};
        wireless.interfaces = {{"/dev/wifi0", "wlp2s0 (iwlwifi)"}};
        wireless.networks = home;
        wireless.connectResult = c.connectAtUnlock;
        for (const VaultStage stage : c.stages) run(stage, 1.f);
        ASSERT_TRUE(state.tookDown);
        if (c.autoLockAfter) {
            lock();
            run(VaultStage::locked, 10.f);
            ASSERT_TRUE(state.tookDown) << "the auto-lock leaves what is owed";
        }

        wireless.openResult = c.openAtExit;
        wireless.networksResult = c.networksAtExit;
        wireless.connectResult = c.connectAtExit;
        wireless.networks = c.networksAtExitList;
        const Frame f = quit();
        EXPECT_EQ(f.calls, c.calls);
        EXPECT_EQ(f.out, c.out);
        EXPECT_EQ(f.err, c.err);

        // The App's destructor calls the exit step again: it acts once.
        wireless.openResult = wireless.networksResult = wireless.connectResult = 0;
        wireless.networks = home;
        const Frame again = quit();
        EXPECT_EQ(again.calls, Calls{});
        EXPECT_EQ(again.out + again.err, "");
    }
}

TEST_F(WifiGuardTest, TheAutoLockDisarmsTheGuardForTheRestOfTheRun) {
    ASSERT_EQ(frame(VaultStage::locked).out, kListing + kDisconnected);
    wireless.networks.clear();
    ASSERT_EQ(frame(VaultStage::unlocked).err, "No available networks found to reconnect.\n");
    expectInvalidStateOnce(VaultStage::unlocked);

    lock();
    const Flags locked = flags;
    wireless.networks = {{"HomeNet", BssType::Infrastructure}};
    expectSilentFrames(3, VaultStage::locked);  // the adapter stays connected while the password is typed again
    expectSilentFrames(3, VaultStage::unlocked);
    expectSilentFrames(1, VaultStage::setUp);
    EXPECT_EQ(flags, locked);
}

}  // namespace
