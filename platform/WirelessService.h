#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One wireless network interface of the computer.
struct WirelessInterface {
    std::string id;           // the service's own name for it; handed back unchanged
    std::string description;  // UTF-8, "interface name (driver)"
};

// Kind of network a profile joins; the values are those of the 802.11 BSS types.
enum class BssType : std::uint8_t { Infrastructure = 1, Independent = 2, Any = 3 };

// A network in range of an interface for which a saved profile exists.
struct WirelessNetwork {
    std::string profileName;
    BssType bssType = BssType::Infrastructure;
};

// What a disconnect found on the interface.
struct DisconnectOutcome {
    // A connection was up (or coming up) and the disconnect took it down. False when the
    // interface was already offline: nothing was taken down, so nothing is owed back.
    bool wasConnected = false;
    // The saved profile of that connection, as listNetworks would name it; empty name when
    // the profile could not be read.
    WirelessNetwork previous;
    // Set with a non-zero code: what is up on the interface could not be read, or could not be
    // asked for again, so the interface was left as it was. Nothing is taken down that the
    // guard could not give back.
    bool leftConnected = false;
};

// The wireless part of the operating system as the adapter guard uses it, in the order it
// uses it: open a session, list the interfaces, then either disconnect one or list its
// networks and connect it to one of them, and close the session. Every operation returns 0
// on success or a non-zero error code; codes are meant to be printed as they are. The lists
// belong to the caller; a session ends with closeSession whatever happened in it.
class WirelessService {
public:
    virtual ~WirelessService() = default;
    [[nodiscard]] virtual std::uint32_t openSession() = 0;
    [[nodiscard]] virtual std::uint32_t listInterfaces(std::vector<WirelessInterface>& interfaces) = 0;
    // Takes the interface offline and says what was up on it before.
    [[nodiscard]] virtual std::uint32_t disconnect(const std::string& interfaceId, DisconnectOutcome& outcome) = 0;
    // Networks in range that have a saved profile, the one to prefer first.
    [[nodiscard]] virtual std::uint32_t listNetworks(const std::string& interfaceId,
                                                     std::vector<WirelessNetwork>& networks) = 0;
    // Asks for a connection to a network from this session's list for that interface; the
    // connection itself is not awaited.
    [[nodiscard]] virtual std::uint32_t connect(const std::string& interfaceId, const WirelessNetwork& network) = 0;
    virtual void closeSession() = 0;
    // False only while the service knows that nothing the guard acts on can have changed since
    // the last session: the system announces its changes (a wireless interface added or
    // removed, the service starting or ending) and none came, and that session ended on no
    // failure a later one might not meet. A guard whose session settled nothing asks again only
    // then, instead of every few seconds. True where the system announces nothing.
    [[nodiscard]] virtual bool mayHaveChanged() { return true; }
};

// Error codes of the system service (NetworkManager on the system message bus).
namespace WirelessError {
constexpr std::uint32_t NoSystemBus = 1;         // no system bus to connect to, or it went away
constexpr std::uint32_t ServiceNotRunning = 2;   // NetworkManager does not own its bus name
constexpr std::uint32_t AccessDenied = 3;        // the bus or NetworkManager refused: not authorised
constexpr std::uint32_t NoSuchObject = 4;        // the device, profile or access point no longer exists
constexpr std::uint32_t TimedOut = 5;            // no reply in time
constexpr std::uint32_t ProfileNotFound = 6;     // connect: the network is not in this session's list
constexpr std::uint32_t Refused = 7;             // NetworkManager rejected the request (its own error)
constexpr std::uint32_t BadReply = 8;            // a reply of an unexpected shape
constexpr std::uint32_t NoSession = 9;           // called outside an open session
constexpr std::uint32_t OtherFailure = 10;       // any other bus error
constexpr std::uint32_t NotRestorable = 11;      // disconnect: what is up could not be read, so it was left up
}  // namespace WirelessError

// Disconnecting an interface that NetworkManager reports as not active counts as success:
// it is offline, which is what was asked, and the outcome says it was not connected. The
// profile a disconnected interface was using is remembered by the service and listed first by
// the next listNetworks for that interface, so connecting by its name picks that very profile
// even when another saved profile has the same name. On Linux the service hears NetworkManager's
// own announcements (its bus name changing owner, devices added and removed) on the connection
// it keeps; on Windows it hears none, so mayHaveChanged stays true.
std::unique_ptr<WirelessService> makeSystemWirelessService();
