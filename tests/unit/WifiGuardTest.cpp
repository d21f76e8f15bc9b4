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
const Calls kListOnly = {"open", "interfaces", "close"};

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

class WifiGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        wireless.interfaces = {{"/dev/wifi0", "wlp2s0 (iwlwifi)"}, {"/dev/wifi1", "wlan1 (ath9k)"}};
        wireless.networks = {{"HomeNet", BssType::Infrastructure}, {"Workshop", BssType::Independent}};
    }

    // One frame's guard step with what it wrote and the calls it made.
    Frame frame(std::int32_t stage) {
        wireless.calls.clear();
        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        WifiGuard::run(wireless, stage, flags.adapterDisconnected, flags.reconnectDone, flags.guardArmed,
                       flags.guardDone, flags.disconnectFailures, flags.reconnectFailures);
        return {out.text(), err.text(), wireless.calls};
    }

    // The same frame n times; every one must match the first.
    void expectSilentFrames(int n, std::int32_t stage) {
        for (int i = 0; i < n; ++i) {
            const Frame f = frame(stage);
            EXPECT_TRUE(f.calls.empty()) << "stage " << stage;
            EXPECT_EQ(f.out + f.err, "") << "stage " << stage;
        }
    }
    void expectInvalidStateFrames(int n, std::int32_t stage) {
        for (int i = 0; i < n; ++i) {
            const Frame f = frame(stage);
            EXPECT_EQ(f.calls, kListOnly) << "stage " << stage;
            EXPECT_EQ(f.out, kListing);
            EXPECT_EQ(f.err, "Invalid state.\n");
        }
    }

    ScriptedWireless wireless;
    Flags flags;
};

TEST_F(WifiGuardTest, PasswordStagesDisconnectOnceAndTheFirstUnlockReconnectsOnce) {
    for (const std::int32_t startStage : {0, 1, -1}) {
        SCOPED_TRACE("start stage " + std::to_string(startStage));
        flags = Flags{};

        Frame f = frame(startStage);
        EXPECT_EQ(f.calls, (Calls{"open", "interfaces", "disconnect /dev/wifi0", "close"}));
        EXPECT_EQ(f.out, kListing + kDisconnected);
        EXPECT_EQ(f.err, "");
        Flags expected;
        expected.adapterDisconnected = true;
        EXPECT_EQ(flags, expected);

        expectInvalidStateFrames(3, startStage);
        if (startStage == 0) expectInvalidStateFrames(2, 1);  // the password was created: locked
        EXPECT_EQ(flags, expected);

        f = frame(2);
        EXPECT_EQ(f.calls, (Calls{"open", "interfaces", "networks /dev/wifi0", "connect /dev/wifi0 'HomeNet' bss 1",
                                  "close"}));
        EXPECT_EQ(f.out, kListing + kReconnected);
        EXPECT_EQ(f.err, "");
        expected.reconnectDone = true;
        expected.guardDone = true;
        EXPECT_EQ(flags, expected);

        expectSilentFrames(3, 2);
        expectSilentFrames(2, 1);
        EXPECT_EQ(flags, expected);
    }
}

// What the first unlocked frame does after the disconnect, and the frames after it.
TEST_F(WifiGuardTest, UnlockOutcomes) {
    struct Case {
        const char* name;
        std::uint32_t networksResult;
        std::vector<WirelessNetwork> networks;
        std::uint32_t connectResult;
        Calls calls;
        std::string out, err;
        bool reconnectDone, guardDone;
        std::int32_t reconnectFailures;
    };
    const Calls listed = {"open", "interfaces", "networks /dev/wifi0"};
    auto with = [&](Calls tail) {
        Calls all = listed;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    const Case cases[] = {
        {"connect accepted for an independent network", 0, {{"Workshop", BssType::Independent}}, 0,
         with({"connect /dev/wifi0 'Workshop' bss 2", "close"}), kListing + kReconnected, "", true, true, 0},
        {"connect refused", 0, {{"HomeNet", BssType::Infrastructure}, {"Other", BssType::Infrastructure}}, 1203,
         with({"connect /dev/wifi0 'HomeNet' bss 1", "close"}), kListing, "Failed to reconnect to the network: 1203\n",
         false, true, 1},
        {"empty profile name passed unchanged", 0, {{"", BssType::Infrastructure}}, 6,
         with({"connect /dev/wifi0 '' bss 1", "close"}), kListing, "Failed to reconnect to the network: 6\n", false, true,
         1},
        {"no network in range", 0, {}, 0, with({"close"}), kListing, "No available networks found to reconnect.\n", true,
         false, 0},
        {"network list unreadable", 4, {{"HomeNet", BssType::Infrastructure}}, 0, with({"close"}), kListing,
         "Error getting available network list: 4\n", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flags = Flags{};
        flags.adapterDisconnected = true;
        wireless.networks = c.networks;
        wireless.networksResult = c.networksResult;
        wireless.connectResult = c.connectResult;

        const Frame f = frame(2);
        EXPECT_EQ(f.calls, c.calls);
        EXPECT_EQ(f.out, c.out);
        EXPECT_EQ(f.err, c.err);
        Flags expected;
        expected.adapterDisconnected = true;
        expected.reconnectDone = c.reconnectDone;
        expected.guardDone = c.guardDone;
        expected.reconnectFailures = c.reconnectFailures;
        EXPECT_EQ(flags, expected);

        // A settled but unfinished reconnect keeps listing until the auto-lock; a finished
        // guard makes no call at all, in any stage.
        if (c.guardDone) {
            expectSilentFrames(2, 2);
            expectSilentFrames(1, 1);
        } else {
            expectInvalidStateFrames(3, 2);
        }
        EXPECT_EQ(flags, expected);
    }
}

TEST_F(WifiGuardTest, AFailedDisconnectEndsTheGuardBeforeAnyReconnect) {
    wireless.disconnectResult = 1168;
    Frame f = frame(1);
    EXPECT_EQ(f.calls, (Calls{"open", "interfaces", "disconnect /dev/wifi0", "close"}));
    EXPECT_EQ(f.out, kListing);
    EXPECT_EQ(f.err, "Failed to disconnect the adapter: 1168\n");
    Flags expected;
    expected.guardDone = true;
    expected.disconnectFailures = 1;
    EXPECT_EQ(flags, expected);

    wireless.disconnectResult = 0;
    expectSilentFrames(2, 1);
    expectSilentFrames(2, 2);  // the interface it did not take offline is not reconnected
    EXPECT_EQ(flags, expected);
}

// Failures before the interface is known: reported every frame, no flag changes, and the guard
// goes on as soon as the service works again.
TEST_F(WifiGuardTest, OpenAndEnumerationFailuresRepeatEachFrameAndChangeNothing) {
    struct Case {
        const char* name;
        std::uint32_t openResult, listResult;
        Calls calls;
        std::string err;
    };
    const Case cases[] = {
        {"open fails: nothing to close", 2, 0, {"open"}, "Error opening WLAN handle: 2\n"},
        {"listing fails: the session is closed", 0, 4, {"open", "interfaces", "close"},
         "Error enumerating interfaces: 4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flags = Flags{};
        wireless.openResult = c.openResult;
        wireless.listResult = c.listResult;
        for (const std::int32_t stage : {0, 1, 1, 2, 3}) {
            const Frame f = frame(stage);
            EXPECT_EQ(f.calls, c.calls);
            EXPECT_EQ(f.out, "");
            EXPECT_EQ(f.err, c.err);
        }
        EXPECT_EQ(flags, Flags{});

        wireless.openResult = wireless.listResult = 0;
        const Frame recovered = frame(1);
        EXPECT_EQ(recovered.out, kListing + kDisconnected);
        EXPECT_TRUE(flags.adapterDisconnected);
    }
}

TEST_F(WifiGuardTest, NoInterfaceListedMeansNoActionInAnyStage) {
    wireless.interfaces.clear();
    struct Case {
        std::int32_t stage;
        bool adapterDisconnected, reconnectDone;
    };
    const Case cases[] = {{0, false, false}, {1, false, false}, {1, true, false}, {2, true, false},
                          {2, true, true},   {3, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage));
        flags = Flags{};
        flags.adapterDisconnected = c.adapterDisconnected;
        flags.reconnectDone = c.reconnectDone;
        const Flags before = flags;
        const Frame f = frame(c.stage);
        EXPECT_EQ(f.calls, kListOnly);
        EXPECT_EQ(f.out, "Available network adapters:\n");
        EXPECT_EQ(f.err, "");
        EXPECT_EQ(flags, before);
    }
}

TEST_F(WifiGuardTest, NothingToDoListsAndReportsInvalidState) {
    struct Case {
        const char* name;
        std::int32_t stage;
        bool adapterDisconnected, reconnectDone;
    };
    const Case cases[] = {
        {"stage above 2, never disconnected", 3, false, false},
        {"largest stage", std::numeric_limits<std::int32_t>::max(), true, false},
        {"unlocked, reconnect settled", 2, true, true},
        {"unlocked, settled without a disconnect", 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flags = Flags{};
        flags.adapterDisconnected = c.adapterDisconnected;
        flags.reconnectDone = c.reconnectDone;
        const Flags before = flags;
        expectInvalidStateFrames(2, c.stage);
        EXPECT_EQ(flags, before);
    }
}

TEST_F(WifiGuardTest, TheAutoLockDisarmsTheGuardForTheRestOfTheRun) {
    ASSERT_EQ(frame(1).out, kListing + kDisconnected);
    wireless.networks.clear();
    ASSERT_EQ(frame(2).err, "No available networks found to reconnect.\n");
    expectInvalidStateFrames(2, 2);

    // The auto-lock clears all four flags and returns to the locked stage.
    flags.adapterDisconnected = flags.reconnectDone = flags.guardArmed = flags.guardDone = false;
    const Flags locked = flags;
    wireless.networks = {{"HomeNet", BssType::Infrastructure}};
    expectSilentFrames(3, 1);  // the adapter stays connected while the password is typed again
    expectSilentFrames(3, 2);
    expectSilentFrames(1, 0);
    EXPECT_EQ(flags, locked);
}

}  // namespace
