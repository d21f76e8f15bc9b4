#pragma once
// The Native Wifi calls the Win32 wireless service makes, as a table, so tests can script the
// adapter paths that Wine (which has no wireless adapters) can't show. The system table loads
// wlanapi.dll when first used: Windows editions without the WLAN service have no such DLL, and
// the program must start there too.
#include <windows.h>
#include <wlanapi.h>

#include <functional>
#include <memory>

#include "platform/WirelessService.h"

struct WlanApi {
    std::function<DWORD(DWORD clientVersion, DWORD* negotiatedVersion, HANDLE* client)> openHandle;
    std::function<DWORD(HANDLE client)> closeHandle;
    std::function<DWORD(HANDLE client, WLAN_INTERFACE_INFO_LIST** list)> enumInterfaces;
    // WlanQueryInterface with wlan_intf_opcode_interface_state.
    std::function<DWORD(HANDLE client, const GUID* interfaceGuid, WLAN_INTERFACE_STATE* state)> interfaceState;
    // WlanQueryInterface with wlan_intf_opcode_current_connection; ERROR_INVALID_STATE when the
    // interface is not connected, ERROR_ACCESS_DENIED where the system hides network names
    // (Windows 11 with location access off).
    std::function<DWORD(HANDLE client, const GUID* interfaceGuid, WLAN_CONNECTION_ATTRIBUTES** attributes)>
        currentConnection;
    std::function<DWORD(HANDLE client, const GUID* interfaceGuid)> disconnect;
    std::function<DWORD(HANDLE client, const GUID* interfaceGuid, DWORD flags, WLAN_AVAILABLE_NETWORK_LIST** list)>
        availableNetworks;
    std::function<DWORD(HANDLE client, const GUID* interfaceGuid, const WLAN_CONNECTION_PARAMETERS* parameters)>
        connect;
    std::function<void(void* memory)> freeMemory;
};

// The table of wlanapi.dll's own functions. When the DLL or one of them is missing, opening a
// handle fails with the loader's error code (ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND).
WlanApi systemWlanApi();

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", upper case, as Windows writes a GUID; and back.
[[nodiscard]] std::string guidText(const GUID& guid);
[[nodiscard]] bool guidFromText(const std::string& text, GUID& guid);

// Error codes are the Win32 codes the Native Wifi calls return, printed as they are. The
// service's own refusals use codes of the same kind:
namespace WlanServiceError {
constexpr std::uint32_t NoSession = ERROR_INVALID_HANDLE;     // called outside an open session
constexpr std::uint32_t ProfileNotFound = ERROR_NOT_FOUND;    // connect: not in this session's list
constexpr std::uint32_t BadInterface = ERROR_INVALID_PARAMETER;  // an interface id that is no GUID
// disconnect: the connection is up but has no saved profile, so it could not be asked for again
constexpr std::uint32_t NotRestorable = ERROR_NOT_SUPPORTED;
}  // namespace WlanServiceError

// A WirelessService over api. COM is initialised once for the frame thread when it is built
// and released when it goes.
std::unique_ptr<WirelessService> makeWlanWirelessService(WlanApi api);
