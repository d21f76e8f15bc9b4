/*
 * Finds the Wi-Fi devices NetworkManager manages, takes one offline and later joins one of its
 * saved networks, all by blocking D-Bus calls on the caller's thread. openSession comes first: it
 * connects when needed, and the other operations refuse until it has succeeded. listNetworks
 * matches saved profiles with the access points in range and remembers the profile object behind
 * each entry, which connect then looks up. disconnect notes the profile that was active, so a
 * later listNetworks can put it first. Failures, whether GLib's own or NetworkManager's, are
 * turned into WirelessError codes in one place, and 0 means success.
 */
#include <gio/gio.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/Strings.h"
#include "platform/WirelessService.h"

namespace {

constexpr const char* kBusName = "org.freedesktop.NetworkManager";
constexpr const char* kManagerPath = "/org/freedesktop/NetworkManager";
constexpr const char* kManagerInterface = "org.freedesktop.NetworkManager";
constexpr const char* kSettingsPath = "/org/freedesktop/NetworkManager/Settings";
constexpr const char* kSettingsInterface = "org.freedesktop.NetworkManager.Settings";
constexpr const char* kConnectionInterface = "org.freedesktop.NetworkManager.Settings.Connection";
constexpr const char* kActiveInterface = "org.freedesktop.NetworkManager.Connection.Active";
constexpr const char* kDeviceInterface = "org.freedesktop.NetworkManager.Device";
constexpr const char* kWirelessInterface = "org.freedesktop.NetworkManager.Device.Wireless";
constexpr const char* kAccessPointInterface = "org.freedesktop.NetworkManager.AccessPoint";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
// The value of a device's DeviceType property that readDevice takes for Wi-Fi; listInterfaces
// passes on no other type.
constexpr guint32 kWifiDeviceType = 2;
// Every call stalls the frame; NetworkManager answers in milliseconds when it is healthy.
constexpr int kCallTimeoutMs = 2000;

// Lets a unique_ptr hold one reference to a GVariant, so every early return below releases it.
// unique_ptr skips the deleter when it holds null, so g_variant_unref is not called for a failed
// lookup.
struct VariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// The same for a GError, which has one owner and is freed rather than unreferenced.
struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

// Goes from the specific to the general: exact names first, then an ending, then NetworkManager's
// prefix. The order matters: org.freedesktop.NetworkManager.Settings.PermissionDenied is not in
// the table and must meet the ending test before the prefix test, or it would come out as Refused
// instead of AccessDenied.
std::uint32_t codeForErrorName(const std::string& name) {
    static const std::map<std::string, std::uint32_t> known = {
        {"org.freedesktop.DBus.Error.ServiceUnknown", WirelessError::ServiceNotRunning},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", WirelessError::ServiceNotRunning},
        {"org.freedesktop.DBus.Error.AccessDenied", WirelessError::AccessDenied},
        {"org.freedesktop.DBus.Error.AuthFailed", WirelessError::AccessDenied},
        {"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired", WirelessError::AccessDenied},
        {"org.freedesktop.DBus.Error.UnknownMethod", WirelessError::NoSuchObject},
        {"org.freedesktop.DBus.Error.UnknownObject", WirelessError::NoSuchObject},
        {"org.freedesktop.DBus.Error.UnknownInterface", WirelessError::NoSuchObject},
        {"org.freedesktop.DBus.Error.UnknownProperty", WirelessError::NoSuchObject},
        {"org.freedesktop.NetworkManager.UnknownDevice", WirelessError::NoSuchObject},
        {"org.freedesktop.NetworkManager.UnknownConnection", WirelessError::NoSuchObject},
        {"org.freedesktop.NetworkManager.Settings.InvalidConnection", WirelessError::NoSuchObject},
        {"org.freedesktop.DBus.Error.NoReply", WirelessError::TimedOut},
        {"org.freedesktop.DBus.Error.Timeout", WirelessError::TimedOut},
        {"org.freedesktop.DBus.Error.TimedOut", WirelessError::TimedOut},
        {"org.freedesktop.DBus.Error.NoServer", WirelessError::NoSystemBus},
        {"org.freedesktop.DBus.Error.Disconnected", WirelessError::NoSystemBus},
    };
    const auto it = known.find(name);
    if (it != known.end()) return it->second;
    if (endsWith(name, ".PermissionDenied")) return WirelessError::AccessDenied;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    // org.freedesktop.NetworkManager.Device.NotActive ends here as Refused, which is why
    // disconnect looks at the name itself.
    if (name.rfind("org.freedesktop.NetworkManager.", 0) == 0) return WirelessError::Refused;
    return WirelessError::OtherFailure;
}

// The error must not be null. One that arrived as a D-Bus error reply carries its name and is
// judged by that alone; the domain and code below serve errors raised on this side of the
// connection, such as a time-out while waiting.
std::uint32_t codeFor(const GError* error) {
    if (g_dbus_error_is_remote_error(error)) {
        gchar* name = g_dbus_error_get_remote_error(error);
        const std::uint32_t code = codeForErrorName(name ? name : "");
        g_free(name);
        return code;
    }
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_TIMED_OUT: return WirelessError::TimedOut;
        case G_IO_ERROR_CLOSED: return WirelessError::NoSystemBus;
        // GDBus reports a reply of another type than asked for this way.
        case G_IO_ERROR_INVALID_ARGUMENT: return WirelessError::BadReply;
        default: break;
        }
    }
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_NO_REPLY:
        case G_DBUS_ERROR_TIMEOUT:
        case G_DBUS_ERROR_TIMED_OUT: return WirelessError::TimedOut;
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_NO_SERVER: return WirelessError::NoSystemBus;
        default: break;
        }
    }
    return WirelessError::OtherFailure;
}

// Empty for an error raised locally, which has no D-Bus name, so a comparison with a particular
// name simply fails.
std::string remoteErrorName(const GError* error) {
    if (!g_dbus_error_is_remote_error(error)) return {};
    gchar* name = g_dbus_error_get_remote_error(error);
    std::string result = name ? name : "";
    g_free(name);
    return result;
}

// A missing key and a value of another type both give an empty string, which the callers read as
// not set. The lookup only borrows the text from the dictionary, so it is copied before the
// dictionary can go.
std::string stringIn(GVariant* dictionary, const char* key) {
    const char* value = nullptr;
    return g_variant_lookup(dictionary, key, "&s", &value) ? std::string(value) : std::string();
}

// A network name is a run of bytes, not text: it need not be UTF-8 and may hold a zero byte. The
// length therefore comes from the array and not from a terminator.
std::string bytesIn(GVariant* dictionary, const char* key) {
    Variant value(g_variant_lookup_value(dictionary, key, G_VARIANT_TYPE_BYTESTRING));
    if (!value) return {};
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_variant_get_fixed_array(value.get(), &size, 1));
    return std::string(data, size);
}

// The tuple must be of type (ao), which call has already made GLib check. The paths are borrowed
// from the array while iterating and copied into the result.
std::vector<std::string> objectPaths(GVariant* tuple) {
    std::vector<std::string> paths;
    Variant array(g_variant_get_child_value(tuple, 0));
    GVariantIter it;
    g_variant_iter_init(&it, array.get());
    const char* path = nullptr;
    while (g_variant_iter_next(&it, "&o", &path)) paths.emplace_back(path);
    return paths;
}

// NetworkManager on the system bus. The bus connection is kept between sessions (frames) and
// rebuilt when the bus drops it; what NetworkManager says about a device object that never
// changes while it runs (type, interface name, driver) is kept until its bus owner changes,
// so a frame that only lists the interfaces costs two round trips.
// On that connection the service also hears NetworkManager's name changing owner and its
// devices coming and going. Those signals wait in a main context of the service's own, which
// no thread waits on: mayHaveChanged takes what arrived, on the caller's thread, without
// blocking. So nothing wakes for them but the bus connection's own reader.
class NetworkManagerWireless final : public WirelessService {
public:
    // No bus is contacted here. With no connection yet mayHaveChanged answers true, which leads a
    // caller to openSession.
    NetworkManagerWireless() : announcements(g_main_context_new()) {}
    NetworkManagerWireless(const NetworkManagerWireless&) = delete;
    NetworkManagerWireless& operator=(const NetworkManagerWireless&) = delete;
    ~NetworkManagerWireless() override {
        // Before the context is released, because dropping the connection still runs the callbacks
        // queued in it.
        dropConnection();
        g_main_context_unref(announcements);
    }

    // True when a new session could find something different. Without a live connection, or after
    // a failure no signal will follow, it is true at once; otherwise the queued callbacks run and
    // may set heardChange. Asking does not clear the answer: it stays true until the next
    // openSession.
    bool mayHaveChanged() override {
        if (!bus || g_dbus_connection_is_closed(bus) || unsettled) return true;
        while (g_main_context_iteration(announcements, FALSE)) {
        }
        return heardChange;
    }

    // Returns 0 with the session open, or a code with it closed. sessionOpen is set last, so after
    // any failure on the way the other operations answer NoSession.
    std::uint32_t openSession() override {
        sessionOpen = false;
        listed.clear();
        // What comes from here on is news to the next mayHaveChanged.
        while (g_main_context_iteration(announcements, FALSE)) {
        }
        // Cleared after the loop above, since the callbacks it runs set this flag, and before the
        // first call, so a change during the session still counts as news.
        heardChange = false;
        unsettled = false;
        if (bus && g_dbus_connection_is_closed(bus)) dropConnection();
        if (!bus) {
            GError* raw = nullptr;
            gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &raw);
            Error error(raw);
            if (!address) return WirelessError::NoSystemBus;
            // GLib expects the error pointer to be null on entry; anything it held before belongs
            // to the unique_ptr by now.
            raw = nullptr;
            // A connection of our own rather than the process-wide one: that one ends the
            // process when the bus goes away, and failures here must never do that.
            bus = g_dbus_connection_new_for_address_sync(
                address,
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &raw);
            error.reset(raw);
            g_free(address);
            if (!bus) return WirelessError::NoSystemBus;
            // Only for a new connection: a kept one still has its subscriptions, and a second set
            // would double them.
            watchAnnouncements();
        }
        std::uint32_t code = 0;
        // Asks the bus itself, not NetworkManager, so a missing service is told apart cheaply: the
        // bus answers NameHasNoOwner, which becomes ServiceNotRunning.
        Variant reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                             g_variant_new("(s)", kBusName), "(s)", code);
        if (!reply) return code;
        const char* owner = nullptr;
        // The owner is a unique name such as :1.12, borrowed from the reply. A restarted
        // NetworkManager has a different one.
        g_variant_get(reply.get(), "(&s)", &owner);
        if (owner != managerOwner) {
            // Another NetworkManager process numbers its objects afresh.
            managerOwner = owner;
            devices.clear();
        }
        sessionOpen = true;
        return 0;
    }

    // Reads only the devices not seen before. If the cache holds A and B and NetworkManager now
    // lists B and C, B is copied, C is read, and the swap at the end leaves B and C, so A is
    // forgotten. A failure on the way returns before the swap and leaves the cache as it was.
    std::uint32_t listInterfaces(std::vector<WirelessInterface>& interfaces) override {
        interfaces.clear();
        if (!sessionOpen) return WirelessError::NoSession;
        std::uint32_t code = 0;
        Variant reply = call(kBusName, kManagerPath, kManagerInterface, "GetDevices", nullptr, "(ao)", code);
        if (!reply) return code;
        std::map<std::string, DeviceInfo> present;
        for (const std::string& path : objectPaths(reply.get())) {
            auto known = devices.find(path);
            if (known != devices.end()) {
                // Devices that are not Wi-Fi are kept too; otherwise each listing would read them
                // again just to pass them over.
                present.insert(*known);
            } else {
                DeviceInfo info;
                code = readDevice(path, info);
                // A device removed since the list was read is simply not listed.
                if (code == WirelessError::NoSuchObject) continue;
                if (code != 0) return code;
                present.emplace(path, info);
            }
            const DeviceInfo& info = present[path];
            if (info.wifi) interfaces.push_back({path, info.description});
        }
        devices.swap(present);
        return 0;
    }

    // Looks up the active connection and its profile first, because they can't be read from the
    // device once it is down. Returns 0 both when something was disconnected and when nothing was
    // connected; outcome.wasConnected tells the two apart.
    std::uint32_t disconnect(const std::string& interfaceId, DisconnectOutcome& outcome) override {
        outcome = DisconnectOutcome{};
        if (!sessionOpen) return WirelessError::NoSession;
        std::uint32_t code = 0;
        Variant active = property(interfaceId, kDeviceInterface, "ActiveConnection", code);
        if (!active) return code;
        // NetworkManager uses the path "/" for no object. Starting from it means a value of an
        // unexpected type is treated as nothing active.
        std::string activePath = "/";
        std::string profilePath;
        if (g_variant_is_of_type(active.get(), G_VARIANT_TYPE_OBJECT_PATH)) {
            activePath = g_variant_get_string(active.get(), nullptr);
        }
        if (activePath != "/") {
            std::uint32_t readCode = 0;
            Variant connection = property(activePath, kActiveInterface, "Connection", readCode);
            if (connection && g_variant_is_of_type(connection.get(), G_VARIANT_TYPE_OBJECT_PATH)) {
                profilePath = g_variant_get_string(connection.get(), nullptr);
            }
            if (profilePath.empty() || profilePath == "/") {
                // Taken down, a connection we can't name could never be asked for again.
                outcome.leftConnected = true;
                // A failed read gives its own code; a read that worked but named no profile gives
                // NotRestorable. Either way the device has not been touched.
                return readCode != 0 ? readCode : WirelessError::NotRestorable;
            }
        }
        std::string errorName;
        Variant reply = call(kBusName, interfaceId.c_str(), kDeviceInterface, "Disconnect", nullptr, "()", code,
                             &errorName);
        if (!reply) {
            // Not active means offline already, which is all that was asked; nothing went down.
            return errorName == "org.freedesktop.NetworkManager.Device.NotActive" ? 0 : code;
        }
        // The call went through although no connection was seen beforehand, so there is nothing to
        // report as taken down or to remember.
        if (activePath == "/") return 0;
        outcome.wasConnected = true;
        // Kept beyond the session, as neither closeSession nor openSession clears it; the next
        // successful disconnect of a connected interface overwrites its entry.
        activeBeforeDisconnect[interfaceId] = profilePath;
        Profile profile;
        BssType bss = BssType::Infrastructure;
        // The connection is already down here, so a profile that can't be read is no failure:
        // wasConnected stays true, previous stays at its default, and the path remembered above
        // still lets listNetworks prefer the profile.
        if (readProfile(profilePath, profile) == 0 && profile.wifi && joinsAs(profile.mode, bss)) {
            outcome.previous = {profile.id, bss};
        }
        return 0;
    }

    // Offers the saved profiles this interface could join now: wireless, not bound to another
    // interface, of a joining mode, and with their network name in range. The access points are
    // read first, then every profile is checked against them. Two profiles for the same network
    // name both appear.
    std::uint32_t listNetworks(const std::string& interfaceId, std::vector<WirelessNetwork>& networks) override {
        networks.clear();
        if (!sessionOpen) return WirelessError::NoSession;
        std::uint32_t code = 0;

        // Strongest signal per network name in range.
        std::map<std::string, int> inRange;
        Variant aps = call(kBusName, interfaceId.c_str(), kWirelessInterface, "GetAccessPoints", nullptr, "(ao)", code);
        if (!aps) return code;
        for (const std::string& ap : objectPaths(aps.get())) {
            Variant props = allProperties(ap, kAccessPointInterface, code);
            if (!props) {
                if (code == WirelessError::NoSuchObject) continue;  // went out of range meanwhile
                return code;
            }
            const std::string ssid = bytesIn(props.get(), "Ssid");
            // Stays 0 if the access point reports no strength, so its network still counts as in
            // range but sorts low.
            guint8 strength = 0;
            g_variant_lookup(props.get(), "Strength", "y", &strength);
            if (ssid.empty()) continue;  // hidden networks cannot be matched to a profile
            auto found = inRange.find(ssid);
            // Several access points may share a name: with 40, 70 and 55 seen in turn, 70 is kept.
            if (found == inRange.end() || found->second < strength) inRange[ssid] = strength;
        }

        std::string deviceName;
        // Profiles are limited by interface name, such as wlan0, while interfaceId is an object
        // path, so the name is needed for the comparison below.
        code = interfaceName(interfaceId, deviceName);
        if (code != 0) return code;

        Variant saved = call(kBusName, kSettingsPath, kSettingsInterface, "ListConnections", nullptr, "(ao)", code);
        if (!saved) return code;
        struct Candidate {
            Listed entry;
            int strength;
            bool preferred;
        };
        std::vector<Candidate> candidates;
        // The iterator stays valid through the loop, since nothing called there changes this map.
        const auto remembered = activeBeforeDisconnect.find(interfaceId);
        for (const std::string& path : objectPaths(saved.get())) {
            Profile profile;
            code = readProfile(path, profile);
            if (code == WirelessError::NoSuchObject) continue;  // deleted meanwhile
            if (code != 0) return code;
            if (!profile.wifi) continue;
            if (!profile.boundTo.empty() && profile.boundTo != deviceName) continue;
            BssType bss = BssType::Infrastructure;
            if (!joinsAs(profile.mode, bss)) continue;
            const auto signal = inRange.find(profile.ssid);
            // The bytes must match exactly. A profile without a network name finds nothing,
            // because empty names were never put in the map.
            if (signal == inRange.end()) continue;
            // Compared by object path and not by name, since two profiles may carry the same name.
            const bool preferred = remembered != activeBeforeDisconnect.end() && remembered->second == path;
            candidates.push_back({{interfaceId, profile.id, bss, path}, signal->second, preferred});
        }
        // The profile that was active before the disconnect comes first whatever its signal, then
        // the rest by falling strength. A preferred one at 30 with others at 60 and 80 gives 30,
        // 80, 60. Equal ones keep the order NetworkManager listed them in.
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            if (a.preferred != b.preferred) return a.preferred;
            return a.strength > b.strength;
        });

        // Replaces this interface's entries only, so networks listed for another interface in the
        // same session can still be joined. It runs after the last read, so a failed listing
        // leaves the earlier entries alone.
        listed.erase(std::remove_if(listed.begin(), listed.end(),
                                    [&](const Listed& l) { return l.device == interfaceId; }),
                     listed.end());
        for (const Candidate& c : candidates) {
            networks.push_back({c.entry.profileName, c.entry.bss});
            listed.push_back(c.entry);
        }
        return 0;
    }

    // Takes only a network that listNetworks gave out for this interface in the current session;
    // anything else is ProfileNotFound, as opening or closing a session empties the list.
    std::uint32_t connect(const std::string& interfaceId, const WirelessNetwork& network) override {
        if (!sessionOpen) return WirelessError::NoSession;
        // Entries with equal name and type can't be told apart by the caller; the first one wins,
        // which by the sorting is the preferred or stronger one.
        const auto entry = std::find_if(listed.begin(), listed.end(), [&](const Listed& l) {
            return l.device == interfaceId && l.profileName == network.profileName && l.bss == network.bssType;
        });
        if (entry == listed.end()) return WirelessError::ProfileNotFound;
        std::uint32_t code = 0;
        // The "/" names no particular access point and leaves that choice to NetworkManager. A
        // reply means the activation was accepted and has begun, not that the link is up.
        Variant reply = call(kBusName, kManagerPath, kManagerInterface, "ActivateConnection",
                             g_variant_new("(ooo)", entry->profilePath.c_str(), interfaceId.c_str(), "/"), "(o)", code);
        return reply ? 0 : code;
    }

    // Ends the session only. The bus connection, its subscriptions, the device cache and the
    // remembered profiles stay for the next one.
    void closeSession() override {
        sessionOpen = false;
        listed.clear();
    }

private:
    struct DeviceInfo {
        bool wifi = false;
        // What a profile's boundTo is compared with.
        std::string interfaceName;
        std::string description;
    };
    // The parts of a saved profile the guard needs.
    struct Profile {
        bool wifi = false;    // a wireless profile with its wireless settings
        std::string id;       // the name the user knows it by
        std::string boundTo;  // interface name it is limited to, or empty
        std::string mode;     // infrastructure, adhoc, ap, mesh; empty means infrastructure
        // Raw bytes, in the same form as an access point's Ssid.
        std::string ssid;
    };
    // A network handed out by listNetworks, with the profile object it stands for.
    struct Listed {
        // The device's object path, which callers pass as interfaceId.
        std::string device;
        std::string profileName;
        BssType bss;
        std::string profilePath;
    };

    static void onAnnouncement(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                               gpointer self) {
        // Which signal came and what it said doesn't matter, as the next session asks afresh. This
        // runs inside the loops that drain the context, on the caller's thread, so a plain bool is
        // enough.
        static_cast<NetworkManagerWireless*>(self)->heardChange = true;
    }

    // Subscribed before the connection's first call, so the bus applies the rules before it
    // answers anything this service asks.
    void watchAnnouncements() {
        // A subscription delivers to the context that is the thread's default when it is made.
        // Without this push the callbacks would go to some other context, and the loops draining
        // announcements would never see them.
        g_main_context_push_thread_default(announcements);
        // The argument filter lets through only owner changes of NetworkManager's own name, not
        // those of every program joining or leaving the bus.
        watches.push_back(g_dbus_connection_signal_subscribe(bus, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                                             "NameOwnerChanged", "/org/freedesktop/DBus", kBusName,
                                                             G_DBUS_SIGNAL_FLAGS_NONE, onAnnouncement, this, nullptr));
        for (const char* member : {"DeviceAdded", "DeviceRemoved"}) {
            watches.push_back(g_dbus_connection_signal_subscribe(bus, kBusName, kManagerInterface, member, kManagerPath,
                                                                 nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onAnnouncement,
                                                                 this, nullptr));
        }
        g_main_context_pop_thread_default(announcements);
    }

    // The order matters: unsubscribing stops new callbacks, draining disposes of those already
    // queued, and only then is the connection closed and released. Does nothing without a
    // connection, so the destructor may call it at any time.
    void dropConnection() {
        if (!bus) return;
        for (const guint watch : watches) g_dbus_connection_signal_unsubscribe(bus, watch);
        watches.clear();
        // Announcements already queued name this object: they go now.
        while (g_main_context_iteration(announcements, FALSE)) {
        }
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
        bus = nullptr;
        // An empty owner matches no real one, so the next openSession takes NetworkManager as new.
        managerOwner.clear();
        devices.clear();
    }

    // Null on failure, with code set; errorName receives the remote error's name if asked for.
    Variant call(const char* destination, const char* path, const char* interface, const char* method,
                 GVariant* parameters, const char* replyType, std::uint32_t& code, std::string* errorName = nullptr) {
        // GLib treats a malformed path as a programming error and returns null without setting an
        // error, which codeFor could not read. The interface ids come from the caller, so an empty
        // or garbled one is answered here as an object that doesn't exist.
        if (!g_variant_is_object_path(path)) {
            // The parameters arrive as a floating reference that the bus call would have consumed.
            // Sinking and then releasing it frees them on this path.
            if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
            code = WirelessError::NoSuchObject;
            return nullptr;
        }
        GError* raw = nullptr;
        // Without auto-start, an absent NetworkManager shows up as an error instead of being
        // launched by the bus.
        GVariant* reply = g_dbus_connection_call_sync(bus, destination, path, interface, method, parameters,
                                                      G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                      kCallTimeoutMs, nullptr, &raw);
        // On success code is left as it was, so callers must test the returned pointer and not the
        // code.
        if (reply) return Variant(reply);
        Error error(raw);
        code = codeFor(error.get());
        if (errorName) *errorName = remoteErrorName(error.get());
        // Overrides the code found above: whatever the call itself reported, a closed connection
        // means the bus is gone, and the next openSession builds a new one.
        if (g_dbus_connection_is_closed(bus)) code = WirelessError::NoSystemBus;
        // NetworkManager absent, or an object gone, is announced when it changes; a time-out or
        // a refusal is not, so the next session is not held back for news.
        if (code != WirelessError::ServiceNotRunning && code != WirelessError::NoSuchObject) unsettled = true;
        return nullptr;
    }

    // Unwraps the variant in the reply but does not check what type it holds; that is up to each
    // caller.
    Variant property(const std::string& path, const char* interface, const char* name, std::uint32_t& code) {
        Variant reply = call(kBusName, path.c_str(), kPropertiesInterface, "Get", g_variant_new("(ss)", interface, name),
                             "(v)", code);
        if (!reply) return nullptr;
        GVariant* value = nullptr;
        g_variant_get(reply.get(), "(v)", &value);
        return Variant(value);
    }

    Variant allProperties(const std::string& path, const char* interface, std::uint32_t& code) {
        Variant reply =
            call(kBusName, path.c_str(), kPropertiesInterface, "GetAll", g_variant_new("(s)", interface), "(a{sv})", code);
        if (!reply) return nullptr;
        // The child has a reference of its own, so it outlives the reply it came from.
        return Variant(g_variant_get_child_value(reply.get(), 0));
    }

    // Returns 0 for every profile that could be read, wireless or not; wifi stays false for the
    // others, so callers must test it as well as the code.
    std::uint32_t readProfile(const std::string& path, Profile& profile) {
        std::uint32_t code = 0;
        Variant reply = call(kBusName, path.c_str(), kConnectionInterface, "GetSettings", nullptr, "(a{sa{sv}})", code);
        if (!reply) return code;
        Variant settings(g_variant_get_child_value(reply.get(), 0));
        Variant connection(g_variant_lookup_value(settings.get(), "connection", G_VARIANT_TYPE_VARDICT));
        Variant wifi(g_variant_lookup_value(settings.get(), "802-11-wireless", G_VARIANT_TYPE_VARDICT));
        if (!connection) return 0;
        profile.id = stringIn(connection.get(), "id");
        profile.boundTo = stringIn(connection.get(), "interface-name");
        // Needs both the declared type and the wireless section, since the mode and the network
        // name come from that section.
        profile.wifi = wifi && stringIn(connection.get(), "type") == "802-11-wireless";
        if (wifi) {
            profile.mode = stringIn(wifi.get(), "mode");
            profile.ssid = bytesIn(wifi.get(), "ssid");
        }
        return 0;
    }

    // Hotspot and mesh profiles make a network rather than join one.
    static bool joinsAs(const std::string& mode, BssType& bss) {
        if (mode.empty() || mode == "infrastructure") {
            bss = BssType::Infrastructure;
            return true;
        }
        if (mode == "adhoc") {
            bss = BssType::Independent;
            return true;
        }
        // For ap, mesh or an unknown mode bss is left as the caller set it, so it means something
        // only when true is returned.
        return false;
    }

    std::uint32_t readDevice(const std::string& path, DeviceInfo& info) {
        std::uint32_t code = 0;
        Variant props = allProperties(path, kDeviceInterface, code);
        if (!props) return code;
        // Stays 0 when the property is missing, which counts as not Wi-Fi.
        guint32 type = 0;
        g_variant_lookup(props.get(), "DeviceType", "u", &type);
        info.wifi = type == kWifiDeviceType;
        info.interfaceName = stringIn(props.get(), "Interface");
        const std::string driver = stringIn(props.get(), "Driver");
        // Gives wlan0 (iwlwifi) when the driver is known and plain wlan0 when it isn't.
        info.description = driver.empty() ? info.interfaceName : info.interfaceName + " (" + driver + ")";
        return 0;
    }

    // Answers from the cache that listInterfaces fills and asks NetworkManager only for a device
    // not in it. That answer is not cached, as the rest of its DeviceInfo would be missing.
    std::uint32_t interfaceName(const std::string& path, std::string& name) {
        const auto known = devices.find(path);
        if (known != devices.end()) {
            name = known->second.interfaceName;
            return 0;
        }
        std::uint32_t code = 0;
        Variant value = property(path, kDeviceInterface, "Interface", code);
        if (!value) return code;
        if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) return WirelessError::BadReply;
        name = g_variant_get_string(value.get(), nullptr);
        return 0;
    }

    // Holds the one reference to the connection; null until an openSession succeeds in connecting,
    // and again after dropConnection.
    GDBusConnection* bus = nullptr;
    GMainContext* announcements;   // where the signals below wait to be taken
    std::vector<guint> watches;    // their subscriptions on bus
    bool heardChange = false;      // an announcement came since the last openSession
    bool unsettled = false;        // a call since then failed in a way nobody announces
    std::string managerOwner;                    // unique bus name of the NetworkManager described below
    std::map<std::string, DeviceInfo> devices;   // by device object path
    std::map<std::string, std::string> activeBeforeDisconnect;  // device path -> profile path
    bool sessionOpen = false;
    // In the order handed out for each interface, which connect relies on when two entries look
    // alike.
    std::vector<Listed> listed;
};

}  // namespace

std::unique_ptr<WirelessService> makeSystemWirelessService() { return std::make_unique<NetworkManagerWireless>(); }
