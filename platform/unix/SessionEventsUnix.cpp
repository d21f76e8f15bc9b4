// The user leaving the machine, as the desktop announces it on D-Bus: on the system bus logind's
// PrepareForSleep(true), and the Lock signal and LockedHint turning true of the vault's own login
// session (lock screens that lock without logind's Lock still set the hint); on the session bus
// org.freedesktop.ScreenSaver's ActiveChanged(true). A helper thread with a GLib main context
// and bus connections of its own receives them, so the frame never waits for a bus. A bus or
// service that isn't there is written once on standard error; the watches that remain go on.
// A message also cuts the frame loop's wait short: an X client message to the vault's window,
// which SFML reads and ignores, on a connection of this layer.
// Leaves out: holding off the sleep (a logind delay inhibitor) until the frame that locks has
// run; the machine sleeps when the system decides, and that frame is the first after waking.
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/SessionEvents.h"
#include "platform/ThreadName.h"
#include "platform/unix/QuietDisplay.h"

namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kLoginPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
constexpr const char* kScreenSaver = "org.freedesktop.ScreenSaver";
// logind and the bus answer in milliseconds when healthy; the helper waits no longer than this.
constexpr int kCallTimeoutMs = 2000;

class DBusSessionEvents final : public SessionEvents {
public:
    DBusSessionEvents() : context(g_main_context_new()), cancellable(g_cancellable_new()) {
        helper = std::thread([this] { run(); });
    }
    DBusSessionEvents(const DBusSessionEvents&) = delete;
    DBusSessionEvents& operator=(const DBusSessionEvents&) = delete;
    ~DBusSessionEvents() override {
        stopping = true;
        // Ends a bus call or connection attempt in progress, then the wait for messages.
        g_cancellable_cancel(cancellable);
        g_main_context_wakeup(context);
        helper.join();
        g_object_unref(cancellable);
        g_main_context_unref(context);
        closeQuietDisplay(wakeDisplay);
    }

    int takeLockRequests() override { return requests.exchange(0); }
    bool lockRequestPending() override { return requests.load() > 0; }

    void wakeWindow(sf::WindowHandle window) override {
        const std::lock_guard<std::mutex> lock(wakeMutex);
        if (wakeDisplay == nullptr) {
            wakeDisplay = openQuietDisplay();
            if (wakeDisplay != nullptr) wakeAtom = XInternAtom(wakeDisplay, "LARKVANE_WAKE", False);
        }
        wakeTarget = window;
    }

private:
    // --- The helper thread. ---

    void run() {
        ThreadName::nameThisThread("lv-session");
        g_main_context_push_thread_default(context);
        GDBusConnection* system = watchSystemBus();
        GDBusConnection* session = watchSessionBus();
        while (!stopping) g_main_context_iteration(context, TRUE);
        // Unsubscribing leaves no callback that could still name this object.
        for (guint id : subscriptions.system) g_dbus_connection_signal_unsubscribe(system, id);
        for (guint id : subscriptions.session) g_dbus_connection_signal_unsubscribe(session, id);
        if (system != nullptr) g_object_unref(system);
        if (session != nullptr) g_object_unref(session);
        // Callbacks of the subscriptions just dropped may still be queued here.
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_pop_thread_default(context);
    }

    GDBusConnection* watchSystemBus() {
        std::string why;
        GDBusConnection* bus = connect(systemBusAddress(), why);
        if (bus == nullptr) {
            report("Sleep and session locks are not watched: no system bus (" + why + ")");
            return nullptr;
        }
        subscriptions.system.push_back(subscribe(bus, kLogin, kManager, "PrepareForSleep", kLoginPath, onSleep));
        const std::string sessionPath = findLoginSession(bus, why);
        if (sessionPath.empty()) {
            report("The session's lock is not watched: " + why);
            return bus;
        }
        subscriptions.system.push_back(subscribe(bus, kLogin, kSession, "Lock", sessionPath.c_str(), onLock));
        subscriptions.system.push_back(subscribe(bus, kLogin, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                                 sessionPath.c_str(), onSessionProperties));
        return bus;
    }

    GDBusConnection* watchSessionBus() {
        const std::string address = sessionBusAddress();
        std::string why = "DBUS_SESSION_BUS_ADDRESS is not set";
        GDBusConnection* bus = address.empty() ? nullptr : connect(address, why);
        if (bus == nullptr) {
            report("The screen saver is not watched: no session bus (" + why + ")");
            return nullptr;
        }
        subscriptions.session.push_back(subscribe(bus, kScreenSaver, kScreenSaver, "ActiveChanged", nullptr, onActive));
        // Watched all the same: a screen saver that starts later is heard from.
        GVariant* owned = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", g_variant_new("(s)", kScreenSaver), "(b)", why);
        gboolean present = FALSE;
        why = "org.freedesktop.ScreenSaver has no owner";
        if (owned != nullptr) {
            g_variant_get(owned, "(b)", &present);
            g_variant_unref(owned);
        }
        if (!present) report("No screen saver on the session bus (" + why + "); one that starts later is watched");
        return bus;
    }

    // The system bus address GLib would use, without its fallbacks that start programs.
    static std::string systemBusAddress() {
        const char* set = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        return set != nullptr && *set != '\0' ? set : "unix:path=/var/run/dbus/system_bus_socket";
    }
    // Likewise for the session bus: GLib would otherwise launch a bus of its own through X.
    static std::string sessionBusAddress() {
        const char* set = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (set != nullptr && *set != '\0') return set;
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime == nullptr || *runtime == '\0') return {};
        const std::string socket = std::string(runtime) + "/bus";
        struct stat info {};
        return ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) ? "unix:path=" + socket : "";
    }

    // A connection of our own: the shared one ends the process when its bus goes away.
    GDBusConnection* connect(const std::string& address, std::string& why) {
        GError* error = nullptr;
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, cancellable, &error);
        if (bus == nullptr) {
            why = error->message;
            g_error_free(error);
        }
        return bus;
    }

    GVariant* call(GDBusConnection* bus, const char* name, const char* path, const char* interface,
                   const char* method, GVariant* parameters, const char* replyType, std::string& why) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(bus, name, path, interface, method, parameters,
                                                      G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE,
                                                      kCallTimeoutMs, cancellable, &error);
        if (reply == nullptr) {
            why = error->message;
            g_error_free(error);
        }
        return reply;
    }

    // The object path in a reply of type (o); empty when there is no reply.
    static std::string pathIn(GVariant* reply) {
        if (reply == nullptr) return {};
        const char* path = nullptr;
        g_variant_get(reply, "(&o)", &path);
        std::string result = path;
        g_variant_unref(reply);
        return result;
    }

    // The login session the vault runs in: the one logind counts this process in; else the one
    // the desktop named in XDG_SESSION_ID (programs a desktop starts as services are in none);
    // else the user's graphical session.
    std::string findLoginSession(GDBusConnection* bus, std::string& why) {
        std::string path = pathIn(call(bus, kLogin, kLoginPath, kManager, "GetSessionByPID",
                                       g_variant_new("(u)", static_cast<guint32>(::getpid())), "(o)", why));
        const char* id = std::getenv("XDG_SESSION_ID");
        if (path.empty() && id != nullptr && *id != '\0') {
            path = pathIn(call(bus, kLogin, kLoginPath, kManager, "GetSession", g_variant_new("(s)", id), "(o)", why));
        }
        if (path.empty()) {
            const std::string user = pathIn(call(bus, kLogin, kLoginPath, kManager, "GetUser",
                                                 g_variant_new("(u)", static_cast<guint32>(::getuid())), "(o)", why));
            GVariant* display = user.empty() ? nullptr
                                             : call(bus, kLogin, user.c_str(), "org.freedesktop.DBus.Properties",
                                                    "Get", g_variant_new("(ss)", "org.freedesktop.login1.User",
                                                                         "Display"),
                                                    "(v)", why);
            if (display != nullptr) {
                GVariant* value = nullptr;
                g_variant_get(display, "(v)", &value);
                const char* sessionPath = nullptr;
                if (g_variant_is_of_type(value, G_VARIANT_TYPE("(so)"))) g_variant_get(value, "(&s&o)", nullptr, &sessionPath);
                if (sessionPath != nullptr && std::string(sessionPath) != "/") path = sessionPath;
                if (sessionPath != nullptr && path.empty()) why = "the user has no graphical session";
                g_variant_unref(value);
                g_variant_unref(display);
            }
        }
        return path;
    }

    guint subscribe(GDBusConnection* bus, const char* sender, const char* interface, const char* member,
                    const char* path, GDBusSignalCallback callback) {
        return g_dbus_connection_signal_subscribe(bus, sender, interface, member, path, nullptr,
                                                  G_DBUS_SIGNAL_FLAGS_NONE, callback, this, nullptr);
    }

    static bool firstFlag(GVariant* parameters) {
        gboolean on = FALSE;
        if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) g_variant_get(parameters, "(b)", &on);
        return on;
    }

    static void onSleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, gpointer self) {
        if (firstFlag(parameters)) static_cast<DBusSessionEvents*>(self)->request();
    }
    static void onLock(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                       gpointer self) {
        static_cast<DBusSessionEvents*>(self)->request();
    }
    static void onActive(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                         GVariant* parameters, gpointer self) {
        if (firstFlag(parameters)) static_cast<DBusSessionEvents*>(self)->request();
    }
    static void onSessionProperties(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                    GVariant* parameters, gpointer self) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
        const char* interface = nullptr;
        GVariant* changed = nullptr;
        g_variant_get(parameters, "(&s@a{sv}@as)", &interface, &changed, nullptr);
        gboolean locked = FALSE;
        const bool lockedNow = std::string(interface) == kSession &&
                               g_variant_lookup(changed, "LockedHint", "b", &locked) && locked;
        g_variant_unref(changed);
        if (lockedNow) static_cast<DBusSessionEvents*>(self)->request();
    }

    void request() {
        requests.fetch_add(1);
        const std::lock_guard<std::mutex> lock(wakeMutex);
        if (wakeDisplay == nullptr || wakeTarget == 0) return;
        XEvent wake{};
        wake.xclient.type = ClientMessage;
        wake.xclient.window = wakeTarget;
        wake.xclient.message_type = wakeAtom;
        wake.xclient.format = 32;
        XSendEvent(wakeDisplay, wakeTarget, False, NoEventMask, &wake);
        XFlush(wakeDisplay);
    }

    // Once per watch, at start-up; a connection cut short by the vault closing is no news. One
    // call on the C stream, which locks itself: this runs on the watcher's thread, where the C++
    // stream's buffer may be in use, or swapped, by the frame's thread.
    void report(const std::string& line) const {
        if (stopping) return;
        const std::string whole = line + '\n';
        std::fwrite(whole.data(), 1, whole.size(), stderr);
        std::fflush(stderr);
    }

    GMainContext* context;
    GCancellable* cancellable;
    std::atomic<bool> stopping{false};
    std::atomic<int> requests{0};
    struct {
        std::vector<guint> system, session;
    } subscriptions;  // the helper's
    std::thread helper;

    std::mutex wakeMutex;  // the wake-up connection is used from both threads
    Display* wakeDisplay = nullptr;
    Atom wakeAtom = None;
    sf::WindowHandle wakeTarget = 0;
};

}  // namespace

std::unique_ptr<SessionEvents> makeSystemSessionEvents() { return std::make_unique<DBusSessionEvents>(); }
