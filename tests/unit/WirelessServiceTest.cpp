#include "platform/WirelessService.h"

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/NetworkManagerMock.h"
#include "support/TestSupport.h"
#include "tools/WifiGuard.h"
#include "support/Eventually.h"

namespace {

using nmmock::PrivateBus;
using nmmock::SystemBusAddress;

// A D-Bus property belongs to an interface, so reading or setting one on a device takes this name
// beside the object path.
const char* const kDeviceInterface = "org.freedesktop.NetworkManager.Device";
using Args = std::vector<std::string>;

// Keeps the order of the list, so a test can compare the ranking and the contents in one step.
std::vector<std::string> names(const std::vector<WirelessNetwork>& networks) {
    std::vector<std::string> result;
    for (const WirelessNetwork& n : networks) result.push_back(n.profileName);
    return result;
}

// Starts a private system bus (and, if asked, the NetworkManager mock on it) once per suite.
template <bool withNetworkManager>
class BusSuite : public ::testing::Test {
protected:
    // Stores what went wrong instead of asserting here, so SetUp can report it for each test.
    // Missing tools lead to a skip, a bus or mock that does not start leads to a failure.
    static void SetUpTestSuite() {
        skipReason = nmmock::missingTools();
        if (!skipReason.empty()) {
            skipReason = "not installed: " + skipReason;
            return;
        }
        bus = std::make_unique<PrivateBus>();
        std::string error;
        // The mock is started only when the suite asks for it and the bus is already up, since it
        // has to live on that bus.
        if (!bus->start(error) || (withNetworkManager && !bus->startMock(error))) setupError = error;
        // Kept for the whole suite: services made in a test find the private bus through it.
        if (setupError.empty()) address = std::make_unique<SystemBusAddress>(bus->busAddress());
    }
    static void TearDownTestSuite() {
        // The address goes first, while the bus it was taken from still exists.
        address.reset();
        bus.reset();
    }
    void SetUp() override {
        // GTEST_SKIP and the fatal assertions return from this function only. A derived SetUp goes
        // on running and has to check for itself whether it may continue.
        if (!skipReason.empty()) {
            GTEST_SKIP() << skipReason;
        }
        ASSERT_EQ(setupError, "");
        // Tests reuse names such as wifi0 and count calls from one, so whatever the previous test
        // left on the mock has to go first.
        if (withNetworkManager) {
            ASSERT_TRUE(bus->reset());
        }
    }

    // Static members of a template exist once per instantiation, so the suites with and without
    // NetworkManager have separate buses. WirelessNetworksTest derives from the second kind and
    // uses the same members as WirelessServiceTest.
    static inline std::unique_ptr<PrivateBus> bus;
    static inline std::unique_ptr<SystemBusAddress> address;
    static inline std::string skipReason, setupError;
};

using WirelessServiceWithoutNetworkManagerTest = BusSuite<false>;
using WirelessServiceTest = BusSuite<true>;

// A failed open must not change later answers: three attempts in a row on one service object
// return the same code. Listing afterwards reports the missing session, not the reason why the
// open failed.
TEST_F(WirelessServiceWithoutNetworkManagerTest, OpenFailsWithItsCodeEveryTime) {
    struct Case {
        const char* name;
        std::string address;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"bus up, NetworkManager absent", bus->busAddress(), WirelessError::ServiceNotRunning},
        {"no socket", bus->missingSocketAddress(), WirelessError::NoSystemBus},
        {"unusable address", "nonsense:", WirelessError::NoSystemBus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the suite's address for one round. It is declared before the service and
        // therefore outlives it.
        SystemBusAddress pointAt(c.address);
        const auto wireless = makeSystemWirelessService();
        for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(wireless->openSession(), c.code);
        // Starts with an entry so that the check below proves a failing call empties the list.
        std::vector<WirelessInterface> interfaces{{"x", "y"}};
        EXPECT_EQ(wireless->listInterfaces(interfaces), WirelessError::NoSession);
        EXPECT_TRUE(interfaces.empty());
    }
}

// One service object follows NetworkManager through absent, running and absent again, without
// being rebuilt.
TEST_F(WirelessServiceWithoutNetworkManagerTest, NetworkManagerStartingLaterIsFoundByTheNextOpen) {
    const auto wireless = makeSystemWirelessService();
    ASSERT_EQ(wireless->openSession(), WirelessError::ServiceNotRunning);
    std::string error;
    ASSERT_TRUE(bus->startMock(error)) << error;
    EXPECT_EQ(wireless->openSession(), 0u);
    std::vector<WirelessInterface> interfaces;
    // No devices is a success with an empty list, not an error.
    EXPECT_EQ(wireless->listInterfaces(interfaces), 0u);
    EXPECT_TRUE(interfaces.empty());
    wireless->closeSession();
    // This suite's SetUp does not reset anything, so the mock has to be stopped here. Otherwise
    // later tests that expect an absent NetworkManager would find it on the shared bus.
    bus->stopMock();
    EXPECT_EQ(wireless->openSession(), WirelessError::ServiceNotRunning);
}

// NetworkManager announces itself as it starts and ends; until then the service knows nothing
// changed. Without a bus it knows nothing at all.
TEST_F(WirelessServiceWithoutNetworkManagerTest, NetworkManagerStartingOrEndingIsNews) {
    const auto wireless = makeSystemWirelessService();
    ASSERT_EQ(wireless->openSession(), WirelessError::ServiceNotRunning);
    EXPECT_FALSE(wireless->mayHaveChanged());
    std::string error;
    ASSERT_TRUE(bus->startMock(error)) << error;
    EXPECT_TRUE(eventually([&] { return wireless->mayHaveChanged(); })) << "NetworkManager started";

    ASSERT_EQ(wireless->openSession(), 0u);
    std::vector<WirelessInterface> interfaces;
    ASSERT_EQ(wireless->listInterfaces(interfaces), 0u);
    wireless->closeSession();
    EXPECT_FALSE(wireless->mayHaveChanged()) << "the news was taken by the session";
    bus->stopMock();
    EXPECT_TRUE(eventually([&] { return wireless->mayHaveChanged(); })) << "NetworkManager ended";

    SystemBusAddress nowhere(bus->missingSocketAddress());
    const auto unconnected = makeSystemWirelessService();
    ASSERT_EQ(unconnected->openSession(), WirelessError::NoSystemBus);
    EXPECT_TRUE(unconnected->mayHaveChanged());
}

TEST_F(WirelessServiceWithoutNetworkManagerTest, ABusThatGoesAwayIsReportedAndNeverEndsTheProcess) {
    // A bus of its own, because the shared one is still needed by the other tests and by the end
    // of this one.
    auto doomed = std::make_unique<PrivateBus>();
    std::string error;
    ASSERT_TRUE(doomed->start(error)) << error;
    SystemBusAddress pointAt(doomed->busAddress());
    const auto wireless = makeSystemWirelessService();
    ASSERT_EQ(wireless->openSession(), WirelessError::ServiceNotRunning);
    doomed.reset();  // its daemon ends while the service holds a connection to it
    // Getting past this loop is part of the check: if the closed connection ended the process, the
    // whole test program would stop here.
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(wireless->openSession(), WirelessError::NoSystemBus);

    SystemBusAddress another(bus->busAddress());
    // ServiceNotRunning instead of NoSystemBus shows that the same object has reached a living bus
    // again after losing the first.
    EXPECT_EQ(wireless->openSession(), WirelessError::ServiceNotRunning);
}

TEST_F(WirelessServiceTest, ListsWifiDevicesOnlyWithInterfaceAndDriver) {
    const std::string first = bus->addWifiDevice("wifi0", "wlp2s0");
    // Placed between the two Wi-Fi devices, so the indexes below prove both that it is left out
    // and that the remaining order is kept.
    bus->addEthernetDevice("eth0", "enp3s0");
    const std::string second = bus->addWifiDevice("wifi1", "wlan1");
    // The other device keeps the mock's own driver name. With two different values, the
    // descriptions must come from each device's property: wlan1 and ath9k give "wlan1 (ath9k)".
    ASSERT_TRUE(bus->setProperty(second, kDeviceInterface, "Driver", g_variant_new_string("ath9k")));

    const auto wireless = makeSystemWirelessService();
    ASSERT_EQ(wireless->openSession(), 0u);
    std::vector<WirelessInterface> interfaces;
    ASSERT_EQ(wireless->listInterfaces(interfaces), 0u);
    ASSERT_EQ(interfaces.size(), 2u);
    EXPECT_EQ(interfaces[0].id, first);
    EXPECT_EQ(interfaces[0].description, "wlp2s0 (dbusmock)");
    EXPECT_EQ(interfaces[1].id, second);
    EXPECT_EQ(interfaces[1].description, "wlan1 (ath9k)");
    wireless->closeSession();

    // The device list is read again in every session: a device plugged in later shows up.
    const std::string third = bus->addWifiDevice("wifi2", "wlx00c0ca");
    ASSERT_EQ(wireless->openSession(), 0u);
    // The vector still holds the two entries of the first session. A size of 3 and not 5 shows
    // that the list is replaced, not appended to.
    ASSERT_EQ(wireless->listInterfaces(interfaces), 0u);
    ASSERT_EQ(interfaces.size(), 3u);
    EXPECT_EQ(interfaces[2].id, third);
    EXPECT_EQ(interfaces[2].description, "wlx00c0ca (dbusmock)");
    wireless->closeSession();
}

// A wireless adapter plugged in is announced; until then, and after the session that found it,
// the service knows nothing changed.
TEST_F(WirelessServiceTest, ADeviceAddedIsNews) {
    const auto wireless = makeSystemWirelessService();
    std::vector<WirelessInterface> interfaces;
    ASSERT_EQ(wireless->openSession(), 0u);
    ASSERT_EQ(wireless->listInterfaces(interfaces), 0u);
    ASSERT_TRUE(interfaces.empty());
    wireless->closeSession();
    EXPECT_FALSE(wireless->mayHaveChanged());

    const std::string added = bus->addWifiDevice("wifi0", "wlp2s0");
    EXPECT_TRUE(eventually([&] { return wireless->mayHaveChanged(); })) << "a device added";
    ASSERT_EQ(wireless->openSession(), 0u);
    ASSERT_EQ(wireless->listInterfaces(interfaces), 0u);
    ASSERT_EQ(interfaces.size(), 1u);
    EXPECT_EQ(interfaces[0].id, added);
    wireless->closeSession();
    EXPECT_FALSE(wireless->mayHaveChanged());
}

TEST_F(WirelessServiceTest, DisconnectReachesTheDeviceAndAnInactiveDeviceCountsAsOfflineButNotTakenDown) {
    const std::string device = bus->addWifiDevice("wifi0", "wlan0");
    const std::string ap = bus->addAccessPoint(device, "ap0", "HomeNet", 60);
    const std::string profile = bus->addWifiConnection(device, "home", "HomeNet");
    ASSERT_FALSE(bus->activate(device, profile, ap, "active0").empty());
    // Gives the mock device a Disconnect method that also clears its active connection, which the
    // property check below relies on.
    ASSERT_TRUE(bus->addDisconnectMethod(device));

    const auto wireless = makeSystemWirelessService();
    ASSERT_EQ(wireless->openSession(), 0u);
    DisconnectOutcome outcome;
    EXPECT_EQ(wireless->disconnect(device, outcome), 0u);
    EXPECT_EQ(bus->callsOf(device, "Disconnect").size(), 1u);
    // D-Bus has no empty object path, so "/" stands for "no active connection".
    EXPECT_EQ(bus->stringProperty(device, kDeviceInterface, "ActiveConnection"), "/");
    EXPECT_TRUE(outcome.wasConnected);
    EXPECT_EQ(outcome.previous.profileName, "HomeNet");
    EXPECT_EQ(outcome.previous.bssType, BssType::Infrastructure);

    // The request is still sent, as the second recorded call shows, but the refusal counts as
    // success because the device is already down. The outcome of the first call must not show
    // through: wasConnected is false and the previous name is empty.
    EXPECT_EQ(wireless->disconnect(device, outcome), 0u);  // NetworkManager: "not active"
    EXPECT_EQ(bus->callsOf(device, "Disconnect").size(), 2u);
    EXPECT_FALSE(outcome.wasConnected);
    EXPECT_EQ(outcome.previous.profileName, "");
    wireless->closeSession();
    // Set to true by hand so that the next call has something to clear. Without a session it
    // returns at once with a fresh outcome, and the call count stays at 2.
    outcome.wasConnected = true;
    EXPECT_EQ(wireless->disconnect(device, outcome), WirelessError::NoSession);
    EXPECT_FALSE(outcome.wasConnected);
    EXPECT_EQ(bus->callsOf(device, "Disconnect").size(), 2u);
}

// Maps D-Bus error names to the service's own codes. Two different names for a denied permission
// give the same code, and a name the table does not know falls back to OtherFailure.
TEST_F(WirelessServiceTest, RefusedDisconnectsMapToStableCodes) {
    struct Case {
        const char* errorName;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"org.freedesktop.NetworkManager.PermissionDenied", WirelessError::AccessDenied},
        {"org.freedesktop.DBus.Error.AccessDenied", WirelessError::AccessDenied},
        {"org.freedesktop.NetworkManager.Device.NotAllowed", WirelessError::Refused},
        {"org.freedesktop.DBus.Error.NoReply", WirelessError::TimedOut},
        {"org.example.Unexpected", WirelessError::OtherFailure},
    };
    const auto wireless = makeSystemWirelessService();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorName);
        // The mock is not reset between cases, so each one needs its own device name. That also
        // keeps the count of Disconnect calls at 1 per device.
        const std::string device = bus->addWifiDevice("wifi" + std::to_string(n++), "wlan0");
        // With an error name given, the mock's method answers with that error instead of
        // disconnecting.
        ASSERT_TRUE(bus->addDisconnectMethod(device, c.errorName));
        ASSERT_EQ(wireless->openSession(), 0u);
        DisconnectOutcome outcome;
        EXPECT_EQ(wireless->disconnect(device, outcome), c.code);
        EXPECT_FALSE(outcome.wasConnected);
        EXPECT_EQ(bus->callsOf(device, "Disconnect").size(), 1u);
        wireless->closeSession();
    }
    // A device that went away (no such object on the bus).
    ASSERT_EQ(wireless->openSession(), 0u);
    DisconnectOutcome outcome;
    EXPECT_EQ(wireless->disconnect("/org/freedesktop/NetworkManager/Devices/gone", outcome),
              WirelessError::NoSuchObject);
    // Text that is not a valid object path gets the same code as a well-formed path with nothing
    // behind it.
    EXPECT_EQ(wireless->disconnect("not a path", outcome), WirelessError::NoSuchObject);
    wireless->closeSession();
}

// A device with three networks in range: the user's (weak), a café hotspot (strong) and a
// stranger's network without a saved profile (strongest), plus saved profiles that must not
// be offered: out of range, another type, a hotspot of our own, bound to another interface.
class WirelessNetworksTest : public WirelessServiceTest {
protected:
    void SetUp() override {
        WirelessServiceTest::SetUp();
        // When the base skipped for missing tools, bus was not created and the next line would
        // dereference null.
        if (IsSkipped() || HasFatalFailure()) return;
        device = bus->addWifiDevice("wifi0", "wlan0");
        homeAp = bus->addAccessPoint(device, "ap_home", "HomeNet", 35);
        bus->addAccessPoint(device, "ap_cafe", "CafeHotspot", 80);
        bus->addAccessPoint(device, "ap_stranger", "Stranger", 99);
        home = bus->addWifiConnection(device, "home", "HomeNet");
        cafe = bus->addWifiConnection(device, "cafe", "CafeHotspot");
        ASSERT_FALSE(home.empty());
        ASSERT_FALSE(cafe.empty());
        // Written in GVariant text form, where b'...' is a byte string, the type of an SSID.
        // OwnHotspot and OtherCard name SSIDs that are in range, so just the mode or the interface
        // name can rule them out.
        for (const char* other : {
                 "{'connection': {'id': <'Faraway'>, 'type': <'802-11-wireless'>},"
                 " '802-11-wireless': {'ssid': <b'Faraway'>}}",
                 "{'connection': {'id': <'Wired'>, 'type': <'802-3-ethernet'>}}",
                 "{'connection': {'id': <'OwnHotspot'>, 'type': <'802-11-wireless'>},"
                 " '802-11-wireless': {'ssid': <b'CafeHotspot'>, 'mode': <'ap'>}}",
                 "{'connection': {'id': <'OtherCard'>, 'type': <'802-11-wireless'>, 'interface-name': <'wlan9'>},"
                 " '802-11-wireless': {'ssid': <b'HomeNet'>}}",
             }) {
            ASSERT_FALSE(bus->addConnection(other).empty()) << other;
        }
        // The weak network, strength 35, is the one in use. A choice by strength alone would pick
        // the hotspot with 80, which is how the tests below tell the two apart.
        ASSERT_FALSE(bus->activate(device, home, homeAp, "active0").empty());
        ASSERT_TRUE(bus->addDisconnectMethod(device));
    }

    // Uses EXPECT because a fatal assertion can't stand in a function that returns a value. A
    // failed listing is recorded and the test goes on with what was filled in.
    std::vector<WirelessNetwork> networksOf(WirelessService& wireless) {
        std::vector<WirelessNetwork> networks;
        EXPECT_EQ(wireless.listNetworks(device, networks), 0u);
        return networks;
    }

    std::string device, homeAp, home, cafe;
};

TEST_F(WirelessNetworksTest, SavedProfilesInRangeStrongestFirstUnlessOneWasInUseBeforeTheDisconnect) {
    const auto wireless = makeSystemWirelessService();
    ASSERT_EQ(wireless->openSession(), 0u);
    // HomeNet is active at this point and still comes second, 35 against 80. Being in use does not
    // move a network up; having been taken down by this service does.
    const std::vector<WirelessNetwork> before = networksOf(*wireless);
    EXPECT_EQ(names(before), (std::vector<std::string>{"CafeHotspot", "HomeNet"}));
    for (const WirelessNetwork& n : before) EXPECT_EQ(n.bssType, BssType::Infrastructure);

    DisconnectOutcome outcome;
    ASSERT_EQ(wireless->disconnect(device, outcome), 0u);
    wireless->closeSession();

    // A later session (the unlock comes many frames later) still knows the user's network.
    ASSERT_EQ(wireless->openSession(), 0u);
    EXPECT_EQ(names(networksOf(*wireless)), (std::vector<std::string>{"HomeNet", "CafeHotspot"}));
    wireless->closeSession();

    // Another service object never saw the disconnect.
    const auto other = makeSystemWirelessService();
    ASSERT_EQ(other->openSession(), 0u);
    EXPECT_EQ(names(networksOf(*other)), (std::vector<std::string>{"CafeHotspot", "HomeNet"}));
    other->closeSession();
}

// A network can be connected only if the current session's list contains it, with both name and
// type matching.
TEST_F(WirelessNetworksTest, ConnectActivatesTheListedProfileOnTheDevice) {
    const auto wireless = makeSystemWirelessService();
    ASSERT_EQ(wireless->openSession(), 0u);
    DisconnectOutcome outcome;
    ASSERT_EQ(wireless->disconnect(device, outcome), 0u);
    const std::vector<WirelessNetwork> networks = networksOf(*wireless);
    ASSERT_FALSE(networks.empty());

    // Not from this list: nothing reaches NetworkManager.
    EXPECT_EQ(wireless->connect(device, {"", BssType::Infrastructure}), WirelessError::ProfileNotFound);
    // In range and the strongest of all, but without a saved profile, so it was not listed.
    EXPECT_EQ(wireless->connect(device, {"Stranger", BssType::Infrastructure}), WirelessError::ProfileNotFound);
    // The name is in the list, the type is not: a match on the name alone is not enough.
    EXPECT_EQ(wireless->connect(device, {"HomeNet", BssType::Independent}), WirelessError::ProfileNotFound);
    EXPECT_TRUE(bus->callsOf(nmmock::kManagerPath, "ActivateConnection").empty());

    // The front entry is HomeNet, since this service has just disconnected it.
    EXPECT_EQ(wireless->connect(device, networks.front()), 0u);
    // The arguments are the profile, the device and "/", which leaves the choice of access point
    // to NetworkManager.
    EXPECT_EQ(bus->callsOf(nmmock::kManagerPath, "ActivateConnection"), (std::vector<Args>{{home, device, "/"}}));
    EXPECT_NE(bus->stringProperty(device, kDeviceInterface, "ActiveConnection"), "/");
    wireless->closeSession();

    // The list belongs to the session that made it.
    ASSERT_EQ(wireless->openSession(), 0u);
    // The profile is still saved and in range, but this session has not called listNetworks yet.
    EXPECT_EQ(wireless->connect(device, networks.front()), WirelessError::ProfileNotFound);
    wireless->closeSession();
}

TEST_F(WirelessNetworksTest, NetworkListOfADeviceThatWentAwayIsAnError) {
    const auto wireless = makeSystemWirelessService();
    ASSERT_EQ(wireless->openSession(), 0u);
    // The stale entry shows that a failed listing leaves an empty vector, which a caller can't
    // mistake for networks in range.
    std::vector<WirelessNetwork> networks{{"stale", BssType::Any}};
    EXPECT_EQ(wireless->listNetworks("/org/freedesktop/NetworkManager/Devices/unplugged", networks),
              WirelessError::NoSuchObject);
    EXPECT_TRUE(networks.empty());
    wireless->closeSession();
}

// The guard with its state over the real service, frame by frame.
struct GuardOnService {
    explicit GuardOnService(WirelessService& wireless) : wireless(wireless) {}
    void frame(VaultStage stage) {
        time.advance(sf::seconds(1.f / 144.f));
        WifiGuard::run(wireless, state, stage);
    }
    void quit() { WifiGuard::restoreOnExit(wireless, state); }

    WirelessService& wireless;
    // Has to stay above state: members are built in the order of declaration, and state is built
    // from this clock.
    ManualTime time;
    GuardState state{time};
};

// The console text is compared as a whole, so an extra or repeated line makes a test fail as
// surely as a missing one.
const std::string kListing = "Available network adapters:\n1. wlan0 (dbusmock)\n";
const std::string kDisconnected = "Successfully disconnected the adapter. isDisconnected = 1\n";

TEST_F(WirelessNetworksTest, TheGuardTakesTheUsersNetworkDownAndBringsItBack) {
    const auto wireless = makeSystemWirelessService();
    GuardOnService guard(*wireless);
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    guard.frame(VaultStage::locked);
    guard.frame(VaultStage::locked);
    EXPECT_EQ(bus->stringProperty(device, kDeviceInterface, "ActiveConnection"), "/");
    guard.frame(VaultStage::unlocked);
    guard.frame(VaultStage::unlocked);
    guard.quit();
    EXPECT_EQ(out.text(), kListing + kDisconnected +
                              "Successfully reconnected to the network.\nDone managing internet adapter\n");
    EXPECT_EQ(err.text(), "Invalid state.\n");
    EXPECT_EQ(bus->callsOf(device, "Disconnect").size(), 1u);
    // The user's weak network, not the strong café hotspot; once.
    EXPECT_EQ(bus->callsOf(nmmock::kManagerPath, "ActivateConnection"), (std::vector<Args>{{home, device, "/"}}));
    EXPECT_NE(bus->stringProperty(device, kDeviceInterface, "ActiveConnection"), "/");
    EXPECT_TRUE(guard.state.guardDone);
}

TEST_F(WirelessNetworksTest, AConnectionWhoseProfileCanNotBeReadIsLeftUpAndSaidOnce) {
    const std::string active = bus->stringProperty(device, kDeviceInterface, "ActiveConnection");
    ASSERT_NE(active, "/");
    ASSERT_TRUE(bus->setProperty(active, "org.freedesktop.NetworkManager.Connection.Active", "Connection",
                                 g_variant_new_object_path("/")));
    const auto wireless = makeSystemWirelessService();
    ASSERT_EQ(wireless->openSession(), 0u);
    DisconnectOutcome outcome;
    EXPECT_EQ(wireless->disconnect(device, outcome), WirelessError::NotRestorable);
    EXPECT_TRUE(outcome.leftConnected);
    EXPECT_FALSE(outcome.wasConnected);
    wireless->closeSession();
    EXPECT_TRUE(bus->callsOf(device, "Disconnect").empty());

    GuardOnService guard(*wireless);
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    for (int i = 0; i < 5; ++i) guard.frame(VaultStage::locked);
    guard.quit();
    EXPECT_TRUE(bus->callsOf(device, "Disconnect").empty());
    EXPECT_EQ(bus->stringProperty(device, kDeviceInterface, "ActiveConnection"), active);
    EXPECT_EQ(out.text(), kListing) << "listed once, and nothing taken down";
    EXPECT_EQ(countOf(err.text(), "Left the adapter connected"), 1u) << err.text();
}

TEST_F(WirelessNetworksTest, ADeviceThatWasNotActiveIsLeftAloneAtUnlockAndExit) {
    {  // The user had turned the connection off before the vault started.
        const auto before = makeSystemWirelessService();
        ASSERT_EQ(before->openSession(), 0u);
        DisconnectOutcome outcome;
        ASSERT_EQ(before->disconnect(device, outcome), 0u);
        before->closeSession();
    }
    const auto wireless = makeSystemWirelessService();
    GuardOnService guard(*wireless);
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    guard.frame(VaultStage::locked);
    guard.frame(VaultStage::locked);
    guard.frame(VaultStage::unlocked);
    guard.frame(VaultStage::unlocked);
    guard.quit();
    EXPECT_EQ(out.text(), kListing + kDisconnected + "Done managing internet adapter\n");
    EXPECT_EQ(err.text(), "Invalid state.\n");
    EXPECT_EQ(bus->callsOf(device, "Disconnect").size(), 2u);
    EXPECT_TRUE(bus->callsOf(nmmock::kManagerPath, "ActivateConnection").empty());
    EXPECT_EQ(bus->stringProperty(device, kDeviceInterface, "ActiveConnection"), "/");
}

TEST_F(WirelessNetworksTest, QuittingWhileLockedBringsThePreviousConnectionBack) {
    const auto wireless = makeSystemWirelessService();
    GuardOnService guard(*wireless);
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    for (int i = 0; i < 50; ++i) guard.frame(VaultStage::locked);
    ASSERT_EQ(bus->stringProperty(device, kDeviceInterface, "ActiveConnection"), "/");
    guard.quit();
    guard.quit();  // the App's destructor runs the exit step again
    EXPECT_EQ(out.text(), kListing + kDisconnected + "Successfully reconnected to the network.\n");
    EXPECT_EQ(err.text(), "Invalid state.\n");
    EXPECT_EQ(bus->callsOf(nmmock::kManagerPath, "ActivateConnection"), (std::vector<Args>{{home, device, "/"}}));
    EXPECT_NE(bus->stringProperty(device, kDeviceInterface, "ActiveConnection"), "/");
}

TEST_F(WirelessNetworksTest, APreviousNetworkOutOfRangeIsNotReplacedByAnother) {
    const auto wireless = makeSystemWirelessService();
    GuardOnService guard(*wireless);
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    guard.frame(VaultStage::locked);
    ASSERT_TRUE(bus->removeAccessPoint(device, homeAp));  // the user walked away from home
    guard.frame(VaultStage::unlocked);
    guard.quit();
    EXPECT_EQ(out.text(), kListing + kDisconnected);
    EXPECT_EQ(err.text(), "No available networks found to reconnect.\nNo available networks found to reconnect.\n");
    EXPECT_TRUE(bus->callsOf(nmmock::kManagerPath, "ActivateConnection").empty());
    EXPECT_EQ(bus->stringProperty(device, kDeviceInterface, "ActiveConnection"), "/");
}

}  // namespace
