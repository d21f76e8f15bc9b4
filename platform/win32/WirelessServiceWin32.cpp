// The wireless service over the Windows Native Wifi API (see WirelessServiceWin32.h for the
// table). One client handle per session. Before a disconnect the interface's state and current
// connection are read, so the profile it used is the one the next listNetworks puts first and
// connect uses; a connection that can't be read, or has no saved profile, is not taken down.
// Networks are those in range that have a saved profile (the flag WLAN_AVAILABLE_NETWORK_HAS_PROFILE),
// strongest first; profiles for other kinds of network than infrastructure and ad hoc are left out.
// Leaves out: notifications (nothing is registered) and waiting for a connection to come up.
#include "platform/win32/WirelessServiceWin32.h"

#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/TextWin32.h"

std::string guidText(const GUID& guid) {
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters, plus the terminating zero.
    char text[39];
    std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

// Accepts only the braced form that guidText writes, with hex digits in either case. guid is
// written after the whole text has passed, so a refused text leaves it as it was.
bool guidFromText(const std::string& text, GUID& guid) {
    static const char shape[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    if (text.size() != sizeof shape - 1) return false;
    unsigned char bytes[16];
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (shape[i] != 'X') {
            if (text[i] != shape[i]) return false;
            continue;
        }
        const char c = text[i];
        int value = -1;
        if (c >= '0' && c <= '9') value = c - '0';
        else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
        if (value < 0) return false;
        // Two digits make a byte, the high one first: for "A3" the even count stores 0xA0 and the
        // odd one ORs in 3. The shape has 32 X places, so all 16 bytes are set when the loop ends.
        if (count % 2 == 0) bytes[count / 2] = static_cast<unsigned char>(value << 4);
        else bytes[count / 2] = static_cast<unsigned char>(bytes[count / 2] | value);
        ++count;
    }
    // guidText prints the first three fields as numbers, so their bytes are put together most
    // significant first. Data4 is printed byte by byte and is copied in the same order.
    guid.Data1 = static_cast<unsigned long>(bytes[0]) << 24 | static_cast<unsigned long>(bytes[1]) << 16 |
                 static_cast<unsigned long>(bytes[2]) << 8 | bytes[3];
    guid.Data2 = static_cast<unsigned short>(bytes[4] << 8 | bytes[5]);
    guid.Data3 = static_cast<unsigned short>(bytes[6] << 8 | bytes[7]);
    std::copy(bytes + 8, bytes + 16, guid.Data4);
    return true;
}

// Looks the functions up at run time, so the program doesn't need the DLL in order to start. A
// missing library or function comes back as an error code from openHandle; the other entries call
// their pointers unchecked and may be used only with a handle that openHandle gave.
WlanApi systemWlanApi() {
    using Open = DWORD(WINAPI*)(DWORD, PVOID, PDWORD, PHANDLE);
    using Close = DWORD(WINAPI*)(HANDLE, PVOID);
    using Enum = DWORD(WINAPI*)(HANDLE, PVOID, PWLAN_INTERFACE_INFO_LIST*);
    using Query = DWORD(WINAPI*)(HANDLE, const GUID*, WLAN_INTF_OPCODE, PVOID, PDWORD, PVOID*, PWLAN_OPCODE_VALUE_TYPE);
    using Disconnect = DWORD(WINAPI*)(HANDLE, const GUID*, PVOID);
    using Networks = DWORD(WINAPI*)(HANDLE, const GUID*, DWORD, PVOID, PWLAN_AVAILABLE_NETWORK_LIST*);
    using Connect = DWORD(WINAPI*)(HANDLE, const GUID*, const PWLAN_CONNECTION_PARAMETERS, PVOID);
    using Free = VOID(WINAPI*)(PVOID);

    // Loaded once and kept for the process: the table's functions may be called at any time.
    static const HMODULE library = ::LoadLibraryExW(L"wlanapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Read straight after the load, before another call can replace the thread's last error. It is
    // static like the library: the load happens on the first call only, and later tables must
    // report the same code.
    static const DWORD loadError = library == nullptr ? ::GetLastError() : 0;
    const auto find = [](const char* name) -> FARPROC {
        return library == nullptr ? nullptr : ::GetProcAddress(library, name);
    };
    // Cast through a generic function pointer: GetProcAddress's own type says nothing of the signature.
    const auto as = [](FARPROC f, auto typed) { return reinterpret_cast<decltype(typed)>(reinterpret_cast<void (*)()>(f)); };
    const Open open = as(find("WlanOpenHandle"), Open{});
    const Close close = as(find("WlanCloseHandle"), Close{});
    const Enum enumerate = as(find("WlanEnumInterfaces"), Enum{});
    const Query query = as(find("WlanQueryInterface"), Query{});
    const Disconnect disconnect = as(find("WlanDisconnect"), Disconnect{});
    const Networks networks = as(find("WlanGetAvailableNetworkList"), Networks{});
    const Connect connect = as(find("WlanConnect"), Connect{});
    const Free release = as(find("WlanFreeMemory"), Free{});
    const bool complete = open && close && enumerate && query && disconnect && networks && connect && release;

    WlanApi api;
    api.openHandle = [=](DWORD version, DWORD* negotiated, HANDLE* client) -> DWORD {
        // Tested before complete, because without the library every pointer is null too and the
        // load error says more.
        if (library == nullptr) return loadError;
        if (!complete) return ERROR_PROC_NOT_FOUND;
        return open(version, nullptr, negotiated, client);
    };
    api.closeHandle = [=](HANDLE client) -> DWORD { return close(client, nullptr); };
    api.enumInterfaces = [=](HANDLE client, WLAN_INTERFACE_INFO_LIST** list) -> DWORD {
        return enumerate(client, nullptr, list);
    };
    // The query allocates its answer. The state is copied out and the block released here, so the
    // caller has nothing to free.
    api.interfaceState = [=](HANDLE client, const GUID* guid, WLAN_INTERFACE_STATE* state) -> DWORD {
        DWORD size = 0;
        void* data = nullptr;
        const DWORD code = query(client, guid, wlan_intf_opcode_interface_state, nullptr, &size, &data, nullptr);
        if (code != 0) return code;
        // Concerns the size of this answer, and hides the outer complete that concerns the
        // function table.
        const bool complete = data != nullptr && size >= sizeof(WLAN_INTERFACE_STATE);
        if (complete) *state = *static_cast<const WLAN_INTERFACE_STATE*>(data);
        release(data);
        return complete ? 0 : static_cast<DWORD>(ERROR_INVALID_DATA);
    };
    // Unlike interfaceState, this passes the allocated block on, and the caller must give it to
    // freeMemory.
    api.currentConnection = [=](HANDLE client, const GUID* guid, WLAN_CONNECTION_ATTRIBUTES** attributes) -> DWORD {
        DWORD size = 0;
        void* data = nullptr;
        const DWORD code = query(client, guid, wlan_intf_opcode_current_connection, nullptr, &size, &data, nullptr);
        // An answer too short for the structure is released here and attributes stays unwritten,
        // so the caller's holder has nothing to free a second time.
        if (code == 0 && size < sizeof(WLAN_CONNECTION_ATTRIBUTES)) {
            release(data);
            return ERROR_INVALID_DATA;
        }
        *attributes = static_cast<WLAN_CONNECTION_ATTRIBUTES*>(data);
        return code;
    };
    api.disconnect = [=](HANDLE client, const GUID* guid) -> DWORD { return disconnect(client, guid, nullptr); };
    api.availableNetworks = [=](HANDLE client, const GUID* guid, DWORD flags, WLAN_AVAILABLE_NETWORK_LIST** list) -> DWORD {
        return networks(client, guid, flags, nullptr, list);
    };
    api.connect = [=](HANDLE client, const GUID* guid, const WLAN_CONNECTION_PARAMETERS* parameters) -> DWORD {
        // The const in the API's signature applies to the pointer, not to the structure behind it,
        // so a pointer to const parameters needs the cast.
        return connect(client, guid, const_cast<PWLAN_CONNECTION_PARAMETERS>(parameters), nullptr);
    };
    api.freeMemory = [=](void* memory) { release(memory); };
    return api;
}

namespace {

// The Windows SDK's value; MinGW's wlanapi.h lacks it.
constexpr DWORD networkHasProfile = 0x00000002;

// Frees what a Native Wifi call handed out, whatever way the caller leaves.
template <typename T>
class WlanMemory {
public:
    explicit WlanMemory(const WlanApi& api) : api(api) {}
    ~WlanMemory() {
        if (pointer != nullptr) api.freeMemory(pointer);
    }
    // A copy would hold the same pointer, and the block would be freed twice.
    WlanMemory(const WlanMemory&) = delete;
    WlanMemory& operator=(const WlanMemory&) = delete;
    // For one call per holder: a second call filling the same pointer would lose the first block
    // without freeing it.
    T** out() { return &pointer; }
    T* operator->() const { return pointer; }
    T* get() const { return pointer; }

private:
    // A reference, so the table must outlive the holder. The holders below are locals of methods
    // whose object owns the table.
    const WlanApi& api;
    T* pointer = nullptr;
};

// Sets bss only when it returns true; for any other kind of network the caller's value stays.
bool joinsAs(DOT11_BSS_TYPE type, BssType& bss) {
    if (type == dot11_BSS_type_infrastructure) {
        bss = BssType::Infrastructure;
        return true;
    }
    if (type == dot11_BSS_type_independent) {
        bss = BssType::Independent;
        return true;
    }
    return false;
}

// Stops at the first zero or at capacity, so a name that fills its array without a terminator is
// not read past the end.
std::string profileNameOf(const WCHAR* name, std::size_t capacity) {
    std::size_t length = 0;
    while (length < capacity && name[length] != L'\0') ++length;
    return Win32Text::toUtf8(name, length);
}

// A non-null client means that a session is open. The COM apartment belongs to the thread that
// constructs the object, so the object must also be destroyed on that thread.
class NativeWifiWireless final : public WirelessService {
public:
    explicit NativeWifiWireless(WlanApi api) : api(std::move(api)) {
        // Once for the frame thread, not per frame: the Native Wifi client uses COM.
        const HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // A thread that was initialised already answers S_FALSE, which counts as success and needs
        // its own CoUninitialize. A real failure must not be balanced by one.
        comReady = SUCCEEDED(result);
    }
    ~NativeWifiWireless() override {
        // The handle goes back while COM is still up and the function table still exists.
        closeSession();
        if (comReady) ::CoUninitialize();
    }
    NativeWifiWireless(const NativeWifiWireless&) = delete;
    NativeWifiWireless& operator=(const NativeWifiWireless&) = delete;

    // Closes an earlier session first, so at most one handle is held. If opening fails, client
    // stays null and the calls that need a session answer NoSession.
    std::uint32_t openSession() override {
        closeSession();
        DWORD negotiated = 0;
        HANDLE opened = nullptr;
        const DWORD code = api.openHandle(2, &negotiated, &opened);
        if (code != 0) return code;
        client = opened;
        return 0;
    }

    std::uint32_t listInterfaces(std::vector<WirelessInterface>& interfaces) override {
        interfaces.clear();
        if (client == nullptr) return WlanServiceError::NoSession;
        WlanMemory<WLAN_INTERFACE_INFO_LIST> list(api);
        const DWORD code = api.enumInterfaces(client, list.out());
        if (code != 0) return code;
        // Success without a list counts as no interfaces.
        if (list.get() == nullptr) return 0;
        for (DWORD i = 0; i < list->dwNumberOfItems; ++i) {
            const WLAN_INTERFACE_INFO& item = list->InterfaceInfo[i];
            interfaces.push_back({guidText(item.InterfaceGuid),
                                  profileNameOf(item.strInterfaceDescription, WLAN_MAX_NAME_LENGTH)});
        }
        return 0;
    }

    // Works in a fixed order: read the state, read the connection, then take it down. outcome is
    // reset at the start, and wasConnected and previous are set only after the disconnect has
    // succeeded.
    std::uint32_t disconnect(const std::string& interfaceId, DisconnectOutcome& outcome) override {
        outcome = DisconnectOutcome{};
        if (client == nullptr) return WlanServiceError::NoSession;
        GUID guid{};
        if (!guidFromText(interfaceId, guid)) return WlanServiceError::BadInterface;

        // What is up is read first: a connection that can't be named can't be given back, so it
        // is left alone (Windows 11 hides network names from desktop programs when location
        // access is off).
        WLAN_INTERFACE_STATE state = wlan_interface_state_not_ready;
        if (const DWORD code = api.interfaceState(client, &guid, &state); code != 0) {
            // Whether anything is up is unknown here, but nothing has been taken down.
            outcome.leftConnected = true;
            return code;
        }
        // An interface still on its way to a connection counts as connected: the disconnect would
        // break that attempt off as well, so its profile has to be known first.
        const bool connected = state == wlan_interface_state_connected ||
                               state == wlan_interface_state_ad_hoc_network_formed ||
                               state == wlan_interface_state_associating ||
                               state == wlan_interface_state_discovering ||
                               state == wlan_interface_state_authenticating;
        WirelessNetwork previous;
        if (connected) {
            WlanMemory<WLAN_CONNECTION_ATTRIBUTES> attributes(api);
            const DWORD code = api.currentConnection(client, &guid, attributes.out());
            if (code != 0 || attributes.get() == nullptr) {
                outcome.leftConnected = true;
                return code != 0 ? code : static_cast<DWORD>(ERROR_INVALID_DATA);
            }
            BssType bss = BssType::Infrastructure;
            // A connection made without a saved profile can't be asked for again by name.
            if (attributes->wlanConnectionMode != wlan_connection_mode_temporary_profile &&
                joinsAs(attributes->wlanAssociationAttributes.dot11BssType, bss)) {
                previous = {profileNameOf(attributes->strProfileName, WLAN_MAX_NAME_LENGTH), bss};
            }
            // Empty in three cases: the connection used a temporary profile, its kind is one
            // joinsAs refuses, or the service gave no profile name.
            if (previous.profileName.empty()) {
                outcome.leftConnected = true;
                return WlanServiceError::NotRestorable;
            }
        }
        const DWORD code = api.disconnect(client, &guid);
        if (code != 0) {
            // Offline already is what was asked.
            return !connected && code == ERROR_INVALID_STATE ? 0 : code;
        }
        // Returns before remembered is touched, so disconnecting an idle interface keeps the
        // profile noted by an earlier disconnect.
        if (!connected) return 0;
        outcome.wasConnected = true;
        outcome.previous = previous;
        // The key is the id as text, not the parsed GUID, so listNetworks finds the entry only
        // under the same spelling, including the case of the hex digits.
        remembered[interfaceId] = previous;
        return 0;
    }

    // If the query fails, networks is empty but listed keeps this interface's previous answer,
    // because it is replaced only further down.
    std::uint32_t listNetworks(const std::string& interfaceId, std::vector<WirelessNetwork>& networks) override {
        networks.clear();
        if (client == nullptr) return WlanServiceError::NoSession;
        GUID guid{};
        if (!guidFromText(interfaceId, guid)) return WlanServiceError::BadInterface;
        WlanMemory<WLAN_AVAILABLE_NETWORK_LIST> list(api);
        const DWORD code = api.availableNetworks(client, &guid, 0, list.out());
        if (code != 0) return code;

        struct Candidate {
            WirelessNetwork network;
            ULONG quality;
            bool preferred;
        };
        std::vector<Candidate> candidates;
        const auto before = remembered.find(interfaceId);
        for (DWORD i = 0; list.get() != nullptr && i < list->dwNumberOfItems; ++i) {
            const WLAN_AVAILABLE_NETWORK& item = list->Network[i];
            // connect joins by profile name, so a network without a saved profile could not be
            // asked for.
            if ((item.dwFlags & networkHasProfile) == 0 || !item.bNetworkConnectable) continue;
            BssType bss = BssType::Infrastructure;
            if (!joinsAs(item.dot11BssType, bss)) continue;
            const std::string name = profileNameOf(item.strProfileName, WLAN_MAX_NAME_LENGTH);
            if (name.empty()) continue;
            // One entry per profile: the service lists a network once per access point kind.
            const auto same = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& c) {
                return c.network.profileName == name && c.network.bssType == bss;
            });
            if (same != candidates.end()) {
                // Keeps the strongest signal: a profile seen at 40 and again at 70 becomes one
                // entry with 70. preferred depends only on name and kind, so it needs no update.
                same->quality = std::max(same->quality, item.wlanSignalQuality);
                continue;
            }
            const bool preferred =
                before != remembered.end() && before->second.profileName == name && before->second.bssType == bss;
            candidates.push_back({{name, bss}, item.wlanSignalQuality, preferred});
        }
        // The remembered profile comes first whatever its signal: with it at 30 and others at 55
        // and 80, the order is 30, 80, 55. Equal signals keep the order in which the service gave
        // them.
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            if (a.preferred != b.preferred) return a.preferred;
            return a.quality > b.quality;
        });
        // Replaces this interface's entries only, so networks listed for another interface can
        // still be passed to connect.
        listed.erase(std::remove_if(listed.begin(), listed.end(), [&](const Listed& l) { return l.interfaceId == interfaceId; }),
                     listed.end());
        for (const Candidate& c : candidates) {
            networks.push_back(c.network);
            listed.push_back({interfaceId, c.network});
        }
        return 0;
    }

    // Sends the request and returns the service's answer; 0 means it was accepted, not that the
    // connection is up.
    std::uint32_t connect(const std::string& interfaceId, const WirelessNetwork& network) override {
        if (client == nullptr) return WlanServiceError::NoSession;
        const bool known = std::any_of(listed.begin(), listed.end(), [&](const Listed& l) {
            return l.interfaceId == interfaceId && l.network.profileName == network.profileName &&
                   l.network.bssType == network.bssType;
        });
        // Comes before the id is parsed, so a malformed id ends here as ProfileNotFound, since
        // listNetworks never records one.
        if (!known) return WlanServiceError::ProfileNotFound;
        GUID guid{};
        std::wstring profile;
        if (!guidFromText(interfaceId, guid)) return WlanServiceError::BadInterface;
        if (!Win32Text::toWide(network.profileName, profile)) return WlanServiceError::ProfileNotFound;
        WLAN_CONNECTION_PARAMETERS parameters{};
        parameters.wlanConnectionMode = wlan_connection_mode_profile;
        // Only the pointer is stored, so profile has to live until the call below has returned.
        parameters.strProfile = profile.c_str();
        // With no SSID and no list of access points given, the service takes the network from the
        // profile and chooses the access point itself.
        parameters.pDot11Ssid = nullptr;
        parameters.pDesiredBssidList = nullptr;
        parameters.dot11BssType =
            network.bssType == BssType::Independent ? dot11_BSS_type_independent : dot11_BSS_type_infrastructure;
        parameters.dwFlags = 0;
        return api.connect(client, &guid, &parameters);
    }

    // Clears the list even when no handle is open. client is set to null after closing, so a
    // second call, such as the destructor's, doesn't close the handle again.
    void closeSession() override {
        listed.clear();
        if (client == nullptr) return;
        api.closeHandle(client);
        client = nullptr;
    }

private:
    struct Listed {
        std::string interfaceId;
        WirelessNetwork network;
    };

    // The service's own copy of the table, which every call and each WlanMemory holder goes
    // through.
    WlanApi api;
    bool comReady = false;
    HANDLE client = nullptr;
    std::vector<Listed> listed;                          // this session's listNetworks answers
    std::map<std::string, WirelessNetwork> remembered;   // interface -> profile up before the disconnect
};

}  // namespace

// Takes the table by value and moves it into the service, so the caller need not keep one alive.
std::unique_ptr<WirelessService> makeWlanWirelessService(WlanApi api) {
    return std::make_unique<NativeWifiWireless>(std::move(api));
}

std::unique_ptr<WirelessService> makeSystemWirelessService() { return makeWlanWirelessService(systemWlanApi()); }
