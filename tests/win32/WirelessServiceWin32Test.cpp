/*
 * Checks the wireless service layer against the system's own wlanapi and against ScriptedWlan, a
 * table of callbacks that plays a service with one adapter. The fixture builds a WirelessService
 * on that table; a test sets the script's state and error codes, calls the service, then reads
 * back the outcome and what the script recorded. Calls that reach an adapter need an open session,
 * and connecting also needs a listing made in that session. When a fixture test ends, the service
 * is destroyed and the blocks the script handed out must all have been freed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/WirelessServiceWin32.h"

namespace {

// Wine's wlanapi has no adapters: the real calls open a handle and list none.
TEST(WirelessServiceWin32Test, WinesWlanApiOpensWithNoInterfaces) {
    const auto wireless = makeSystemWirelessService();
    // The second round shows that a closed service can be opened again.
    for (int session = 0; session < 2; ++session) {
        ASSERT_EQ(wireless->openSession(), 0u);
        // Starts with an entry in it, so an empty result proves the call clears the list rather
        // than adding to it.
        std::vector<WirelessInterface> interfaces{{"stale", "stale"}};
        EXPECT_EQ(wireless->listInterfaces(interfaces), 0u);
        EXPECT_TRUE(interfaces.empty());
        wireless->closeSession();
    }
    std::vector<WirelessInterface> interfaces;
    EXPECT_EQ(wireless->listInterfaces(interfaces), WlanServiceError::NoSession);
}

TEST(WirelessServiceWin32Test, GuidsReadBackAsWritten) {
    // The first three fields are written as numbers and the last eight bytes in memory order, so
    // 0x4567 reads 4567 though its low byte is stored first, and 0xFE, 0xDC read FEDC.
    const GUID guid = {0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};
    const std::string text = guidText(guid);
    EXPECT_EQ(text, "{0123ABCD-4567-89EF-FEDC-BA9876543210}");
    GUID back{};
    ASSERT_TRUE(guidFromText(text, back));
    EXPECT_EQ(std::memcmp(&back, &guid, sizeof guid), 0);
    // Lower-case digits are accepted as well, though guidText writes capitals.
    ASSERT_TRUE(guidFromText("{0123abcd-4567-89ef-fedc-ba9876543210}", back));
    EXPECT_EQ(std::memcmp(&back, &guid, sizeof guid), 0);
    // Four ways to be malformed: empty, without braces, right length but with G as the last digit,
    // and a plus sign where a dash belongs.
    for (const char* bad : {"", "0123ABCD-4567-89EF-FEDC-BA9876543210", "{0123ABCD-4567-89EF-FEDC-BA987654321G}",
                            "{0123ABCD+4567-89EF-FEDC-BA9876543210}"})
        EXPECT_FALSE(guidFromText(bad, back)) << bad;
}

// A Native Wifi service with one adapter, scripted: what it holds, what was called, and every
// block it handed out, so the test sees that each one is freed.
struct ScriptedWlan {
    GUID adapter = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
    WLAN_INTERFACE_STATE state = wlan_interface_state_connected;
    WLAN_CONNECTION_MODE mode = wlan_connection_mode_profile;
    std::wstring activeProfile = L"Home \u00e9";
    DOT11_BSS_TYPE activeBss = dot11_BSS_type_infrastructure;
    // One entry of the scripted scan. The same profile may appear more than once, as it does when
    // several access points carry it.
    struct Network {
        std::wstring profile;
        DOT11_BSS_TYPE bss;
        ULONG quality;
        bool hasProfile;
    };
    std::vector<Network> inRange;
    // A nonzero code makes the scripted call fail with it; a failed disconnect leaves the state as
    // it was.
    DWORD disconnectCode = 0;
    DWORD connectCode = 0;
    DWORD stateCode = 0;       // WlanQueryInterface for the interface state fails with this
    DWORD connectionCode = 0;  // and for the current connection (while connected) with this

    // Names of the calls in the order they came, so a test can tell that one was last or never
    // made.
    std::vector<std::string> calls;
    // Blocks handed out by block() and not yet given back through freeMemory.
    std::set<void*> outstanding;
    int handles = 0;
    std::wstring connectedProfile;
    DOT11_BSS_TYPE connectedBss = dot11_BSS_type_any;

    // Zeroed, so fields a callback doesn't set read as 0 or as empty strings. The memory is raw,
    // with no constructor run, which suits the plain C structures of wlanapi, and is released with
    // the matching operator delete in freeMemory.
    template <typename T>
    T* block(std::size_t size) {
        void* memory = ::operator new(size);
        std::memset(memory, 0, size);
        outstanding.insert(memory);
        return static_cast<T*>(memory);
    }

    // The callbacks capture this, so the ScriptedWlan must stay in place and outlive the service
    // that holds them. Tests can change its fields after the service is made, and the next call
    // sees the new values.
    WlanApi api() {
        WlanApi a;
        a.openHandle = [this](DWORD version, DWORD* negotiated, HANDLE* client) -> DWORD {
            calls.push_back("open");
            *negotiated = version;
            *client = reinterpret_cast<HANDLE>(static_cast<intptr_t>(++handles));
            return 0;
        };
        a.closeHandle = [this](HANDLE) -> DWORD {
            calls.push_back("close");
            return 0;
        };
        a.enumInterfaces = [this](HANDLE, WLAN_INTERFACE_INFO_LIST** list) -> DWORD {
            calls.push_back("enum");
            // MinGW declares InterfaceInfo without a bound: the one entry is room of its own.
            *list = block<WLAN_INTERFACE_INFO_LIST>(sizeof(WLAN_INTERFACE_INFO_LIST) + sizeof(WLAN_INTERFACE_INFO));
            (*list)->dwNumberOfItems = 1;
            (*list)->InterfaceInfo[0].InterfaceGuid = adapter;
            std::wcscpy((*list)->InterfaceInfo[0].strInterfaceDescription, L"Wi-Fi \u00e4dapter");
            return 0;
        };
        a.interfaceState = [this](HANDLE, const GUID*, WLAN_INTERFACE_STATE* out) -> DWORD {
            calls.push_back("state");
            // On failure the output is left untouched, so the service has no state to go by.
            if (stateCode != 0) return stateCode;
            *out = state;
            return 0;
        };
        a.currentConnection = [this](HANDLE, const GUID*, WLAN_CONNECTION_ATTRIBUTES** out) -> DWORD {
            calls.push_back("query");
            // Comes before connectionCode, which therefore matters only while the adapter counts
            // as connected.
            if (state == wlan_interface_state_disconnected) return ERROR_INVALID_STATE;
            if (connectionCode != 0) return connectionCode;
            *out = block<WLAN_CONNECTION_ATTRIBUTES>(sizeof(WLAN_CONNECTION_ATTRIBUTES));
            (*out)->isState = state;
            (*out)->wlanConnectionMode = mode;
            std::wcscpy((*out)->strProfileName, activeProfile.c_str());
            (*out)->wlanAssociationAttributes.dot11BssType = activeBss;
            return 0;
        };
        a.disconnect = [this](HANDLE, const GUID* guid) -> DWORD {
            calls.push_back("disconnect");
            // The id went out as text and came back as a GUID; all 16 bytes must have survived the
            // trip.
            EXPECT_EQ(std::memcmp(guid, &adapter, sizeof adapter), 0);
            if (disconnectCode != 0) return disconnectCode;
            // Later state and connection queries now see the adapter offline, until a test sets
            // the state again.
            state = wlan_interface_state_disconnected;
            return 0;
        };
        a.availableNetworks = [this](HANDLE, const GUID*, DWORD flags, WLAN_AVAILABLE_NETWORK_LIST** list) -> DWORD {
            calls.push_back("networks");
            EXPECT_EQ(flags, 0u);
            const std::size_t count = inRange.size();
            *list = block<WLAN_AVAILABLE_NETWORK_LIST>(sizeof(WLAN_AVAILABLE_NETWORK_LIST) +
                                                       count * sizeof(WLAN_AVAILABLE_NETWORK));
            (*list)->dwNumberOfItems = static_cast<DWORD>(count);
            for (std::size_t i = 0; i < count; ++i) {
                WLAN_AVAILABLE_NETWORK& n = (*list)->Network[i];
                std::wcscpy(n.strProfileName, inRange[i].profile.c_str());
                n.dot11BssType = inRange[i].bss;
                n.wlanSignalQuality = inRange[i].quality;
                n.bNetworkConnectable = TRUE;
                // Bit 0x2 marks an entry that has a saved profile; without it the service must
                // leave the network out.
                n.dwFlags = inRange[i].hasProfile ? 0x2 : 0;
            }
            return 0;
        };
        a.connect = [this](HANDLE, const GUID*, const WLAN_CONNECTION_PARAMETERS* p) -> DWORD {
            calls.push_back("connect");
            // The connection is asked for by the saved profile's name, so no SSID goes with it.
            EXPECT_EQ(p->wlanConnectionMode, wlan_connection_mode_profile);
            EXPECT_EQ(p->pDot11Ssid, nullptr);
            // Recorded before the code is returned, so a refused attempt leaves its trace too.
            connectedProfile = p->strProfile;
            connectedBss = p->dot11BssType;
            return connectCode;
        };
        a.freeMemory = [this](void* memory) {
            // The erase gives 1 for a block still outstanding and 0 for one freed before or never
            // handed out.
            EXPECT_EQ(outstanding.erase(memory), 1u) << "freed twice or never handed out";
            ::operator delete(memory);
        };
        return a;
    }
};

// Member order matters: the service is built from wlan.api(), so wlan must be declared first, and
// being destroyed last it is still there for calls made from the service's destructor.
class ScriptedWireless : public ::testing::Test {
protected:
    // Needs an open session and makes a listing call of its own. It uses EXPECT because ASSERT
    // can't return from a function with a result; an empty list gives an empty id.
    std::string adapterId() {
        std::vector<WirelessInterface> interfaces;
        EXPECT_EQ(wireless->listInterfaces(interfaces), 0u);
        EXPECT_EQ(interfaces.size(), 1u);
        return interfaces.empty() ? std::string() : interfaces[0].id;
    }
    void TearDown() override {
        // Destroyed before the count, so blocks given back only at that point aren't reported as
        // leaks.
        wireless.reset();
        EXPECT_TRUE(wlan.outstanding.empty()) << wlan.outstanding.size() << " blocks never freed";
    }

    ScriptedWlan wlan;
    std::unique_ptr<WirelessService> wireless = makeWlanWirelessService(wlan.api());
};

TEST_F(ScriptedWireless, DisconnectRemembersTheProfileAndReconnectsToItFirst) {
    ASSERT_EQ(wireless->openSession(), 0u);
    std::vector<WirelessInterface> interfaces;
    ASSERT_EQ(wireless->listInterfaces(interfaces), 0u);
    ASSERT_EQ(interfaces.size(), 1u);
    EXPECT_EQ(interfaces[0].id, "{11111111-2222-3333-4444-555555555555}");
    // The literal is split because the d and a of "dapter" are hex digits and would be read as
    // part of the \xA4 escape.
    EXPECT_EQ(interfaces[0].description, "Wi-Fi \xC3\xA4" "dapter");

    DisconnectOutcome outcome;
    ASSERT_EQ(wireless->disconnect(interfaces[0].id, outcome), 0u);
    EXPECT_TRUE(outcome.wasConnected);
    EXPECT_EQ(outcome.previous.profileName, "Home \xC3\xA9");
    EXPECT_EQ(outcome.previous.bssType, BssType::Infrastructure);
    wireless->closeSession();

    // Later, in another session: the remembered profile comes first though others are stronger.
    wlan.inRange = {
        {L"Cafe", dot11_BSS_type_infrastructure, 90, true},
        {L"Open street", dot11_BSS_type_infrastructure, 99, false},  // no saved profile
        {L"Home \u00e9", dot11_BSS_type_infrastructure, 40, true},
        {L"Cafe", dot11_BSS_type_infrastructure, 95, true},         // same profile, another access point
        {L"Home \u00e9", dot11_BSS_type_independent, 80, true},     // same name, ad hoc
        {L"Mesh", dot11_BSS_type_any, 70, true},
        {L"", dot11_BSS_type_infrastructure, 60, true},
    };
    ASSERT_EQ(wireless->openSession(), 0u);
    std::vector<WirelessNetwork> networks;
    ASSERT_EQ(wireless->listNetworks(adapterId(), networks), 0u);
    // Seven entries come down to three. "Open street" has no saved profile, "Mesh" has the type
    // any, the last has no name, and the two "Cafe" entries become one. The infrastructure "Home"
    // leads at quality 40 because it was remembered; "Cafe" (90 and 95) then precedes the ad hoc
    // "Home" (80), which counts as a different network since its type differs.
    ASSERT_EQ(networks.size(), 3u);
    EXPECT_EQ(networks[0].profileName, "Home \xC3\xA9");
    EXPECT_EQ(networks[0].bssType, BssType::Infrastructure);
    EXPECT_EQ(networks[1].profileName, "Cafe");
    EXPECT_EQ(networks[2].profileName, "Home \xC3\xA9");
    EXPECT_EQ(networks[2].bssType, BssType::Independent);

    ASSERT_EQ(wireless->connect(adapterId(), networks[0]), 0u);
    EXPECT_EQ(wlan.connectedProfile, L"Home \u00e9");
    EXPECT_EQ(wlan.connectedBss, dot11_BSS_type_infrastructure);
    wireless->closeSession();
    EXPECT_EQ(wlan.calls.back(), "close");
}

// Being offline already is a success with code 0, not an error, and there is nothing to reconnect
// to later.
TEST_F(ScriptedWireless, AnOfflineInterfaceOwesNothing) {
    wlan.state = wlan_interface_state_disconnected;
    wlan.disconnectCode = ERROR_INVALID_STATE;
    ASSERT_EQ(wireless->openSession(), 0u);
    DisconnectOutcome outcome;
    EXPECT_EQ(wireless->disconnect(adapterId(), outcome), 0u);
    EXPECT_FALSE(outcome.wasConnected);
    EXPECT_FALSE(outcome.leftConnected);
    EXPECT_TRUE(outcome.previous.profileName.empty());
}

// Only what can be asked for again by name is taken down. A state or connection that can't be
// read (Windows 11 refuses network names to desktop programs while location access is off), or a
// connection without a saved profile, leaves the interface as it was, and says so.
TEST_F(ScriptedWireless, WhatCannotBeRestoredIsNotTakenDown) {
    struct Case {
        const char* name;
        DWORD stateCode;
        DWORD connectionCode;
        WLAN_CONNECTION_MODE mode;
        std::wstring profile;
        DWORD expected;
    };
    // Each row spoils one thing. In the first three the script's error must come back unchanged;
    // in the last two the queries succeed and the refusal is the service's own.
    const Case cases[] = {
        {"state unreadable", ERROR_ACCESS_DENIED, 0, wlan_connection_mode_profile, L"Home", ERROR_ACCESS_DENIED},
        {"connection hidden", 0, ERROR_ACCESS_DENIED, wlan_connection_mode_profile, L"Home", ERROR_ACCESS_DENIED},
        {"connection gone meanwhile", 0, ERROR_INVALID_STATE, wlan_connection_mode_profile, L"Home", ERROR_INVALID_STATE},
        {"temporary profile", 0, 0, wlan_connection_mode_temporary_profile, L"Home", WlanServiceError::NotRestorable},
        {"no profile name", 0, 0, wlan_connection_mode_profile, L"", WlanServiceError::NotRestorable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wlan.stateCode = c.stateCode;
        wlan.connectionCode = c.connectionCode;
        wlan.mode = c.mode;
        wlan.activeProfile = c.profile;
        // The script lives through all the rows, so calls from the row before must not count here.
        wlan.calls.clear();
        ASSERT_EQ(wireless->openSession(), 0u);
        DisconnectOutcome outcome;
        EXPECT_EQ(wireless->disconnect(adapterId(), outcome), static_cast<std::uint32_t>(c.expected));
        EXPECT_TRUE(outcome.leftConnected);
        EXPECT_FALSE(outcome.wasConnected);
        wireless->closeSession();
        // A returned error alone wouldn't show this: the adapter must not even have been asked to
        // disconnect.
        for (const std::string& call : wlan.calls) EXPECT_NE(call, "disconnect");
        EXPECT_EQ(wlan.state, wlan_interface_state_connected);
    }
}

TEST_F(ScriptedWireless, ErrorsComeBackAsTheServicesCodes) {
    ASSERT_EQ(wireless->openSession(), 0u);
    // Fetched while the session is open, since the listing would fail in the closed-session checks
    // at the end.
    const std::string id = adapterId();
    wlan.disconnectCode = ERROR_ACCESS_DENIED;
    DisconnectOutcome outcome;
    EXPECT_EQ(wireless->disconnect(id, outcome), static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(outcome.wasConnected);
    // Unlike a connection that can't be restored, a disconnect that was tried and refused doesn't
    // set leftConnected; the code alone tells of it.
    EXPECT_FALSE(outcome.leftConnected);

    // Only a network this session listed may be connected to.
    EXPECT_EQ(wireless->connect(id, {"Home \xC3\xA9", BssType::Infrastructure}), WlanServiceError::ProfileNotFound);
    wlan.inRange = {{L"Cafe", dot11_BSS_type_infrastructure, 90, true}};
    std::vector<WirelessNetwork> networks;
    ASSERT_EQ(wireless->listNetworks(id, networks), 0u);
    wlan.connectCode = ERROR_BAD_PROFILE;
    // The network was listed just before, so the call gets through to the adapter and its code
    // comes back.
    EXPECT_EQ(wireless->connect(id, networks[0]), static_cast<std::uint32_t>(ERROR_BAD_PROFILE));
    EXPECT_EQ(wireless->listNetworks("not a guid", networks), WlanServiceError::BadInterface);
    wireless->closeSession();
    // "Cafe" was listed before the session closed, and the script would still answer with its own
    // codes, so NoSession shows that the service stops before calling it.
    EXPECT_EQ(wireless->connect(id, {"Cafe", BssType::Infrastructure}), WlanServiceError::NoSession);
    EXPECT_EQ(wireless->disconnect(id, outcome), WlanServiceError::NoSession);
}

}  // namespace
