/*
 * Starts a D-Bus daemon, reads the address it prints, connects to it through GIO and runs the mock
 * with that address in its environment. The order is fixed: PrivateBus::start(), then startMock()
 * or startDbusmock(), then the calls, which share the connection that start() opened. The helpers
 * that add devices, access points and profiles return object paths to pass to later helpers. A
 * failed call shows as false, null or an empty result rather than an exception. The two
 * environment guards at the end lead the code under test to this bus and put the old value back
 * afterwards.
 */
#pragma once
// A private message bus with python-dbusmock on it (NetworkManager's template, or any other mock),
// for tests and benchmarks of the real wireless and session layers. Both daemons are started
// with argument vectors and ended by their process ids; the code under test finds the bus
// through DBUS_SYSTEM_BUS_ADDRESS or DBUS_SESSION_BUS_ADDRESS, which the owner of these objects
// sets.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gio/gio.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. Child::start copies the list into each child's
// environment.
extern char** environ;

namespace nmmock {

// Full paths, because posix_spawn does not search PATH as posix_spawnp would. missingTools checks
// the same paths.
inline const char* const kDaemon = "/usr/bin/dbus-daemon";
inline const char* const kPython = "/usr/bin/python3";
// Only tested for being there: the mock itself is started by template name, not by this path.
inline const char* const kTemplate = "/usr/lib/python3/dist-packages/dbusmock/templates/networkmanager.py";
// The object that takes the mock's own calls, such as Reset and AddWiFiDevice.
inline const char* const kMockPath = "/org/freedesktop";
inline const char* const kMockInterface = "org.freedesktop.DBus.Mock";
inline const char* const kManagerPath = "/org/freedesktop/NetworkManager";
inline const char* const kSettingsPath = "/org/freedesktop/NetworkManager/Settings";

// Empty when everything needed is installed, else what is missing.
inline std::string missingTools() {
    std::string missing;
    if (access(kDaemon, X_OK) != 0) missing += std::string(kDaemon) + " (package dbus-daemon) ";
    // Either file missing is reported as the template's package, since the mock needs both.
    // Entries end in a space so that two of them read as one message.
    if (access(kPython, X_OK) != 0 || access(kTemplate, R_OK) != 0) {
        missing += std::string(kTemplate) + " (package python3-dbusmock) ";
    }
    return missing;
}

// A child process with standard error in a log file and standard output on a pipe (readLine)
// or in a file.
class Child {
public:
    Child() = default;
    // The object owns a process and a descriptor; a copy would close and end both a second time.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    // Starts args[0] with the given arguments and returns false if the pipe or the process can't
    // be made. An empty outputFile selects the pipe for readLine. It overwrites pid and output, so
    // call stop() before starting the same object again.
    bool start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
               const std::filesystem::path& log, const std::string& outputFile = "") {
        const bool pipeOutput = outputFile.empty();
        std::vector<char*> argv;
        // The interface wants char* but does not change the strings; the pointers lead into args,
        // which outlives the call.
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // The extra variables go before the inherited ones. When a name occurs twice, a lookup
        // that takes the first match, like glibc's getenv, finds the extra value.
        std::vector<std::string> env(extraEnv);
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        std::vector<char*> envp;
        // The pointers are taken only once env is complete, because a growing vector moves its
        // strings and would leave earlier pointers dangling.
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        int fds[2] = {-1, -1};
        // Close-on-exec keeps both pipe ends out of other children. One that inherited the write
        // end would hold the pipe open after this child had ended.
        if (pipeOutput && pipe2(fds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (pipeOutput) {
            // The duplicate on descriptor 1 does not carry the close-on-exec flag, so it stays
            // open in the new program.
            posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        }
        // Appends, so a second start with the same log keeps the earlier messages.
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        // The result is the error number itself; errno is not what to look at here.
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (pipeOutput) {
            // The parent must give up its write end, or readLine would never see the end of the
            // output. This comes before the check of rc, so a failed start does not leak it
            // either.
            close(fds[1]);
            output = fds[0];
        }
        if (rc != 0) {
            // After a failure pid has no defined value; -1 keeps stop() from signalling some other
            // process.
            pid = -1;
            return false;
        }
        return true;
    }

    // One line of the child's output, waiting at most the given time.
    std::string readLine(std::chrono::milliseconds limit) {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + limit;
        // Without a pipe, output is -1 and the result is empty at once.
        while (output >= 0 && std::chrono::steady_clock::now() < end) {
            pollfd p{output, POLLIN, 0};
            // Waits in slices of 50 ms so that the deadline is checked again between them; a
            // timeout or an interrupted poll simply tries again.
            if (poll(&p, 1, 50) <= 0) continue;
            char c = 0;
            // Reads single bytes so that nothing behind the newline is taken from the next call.
            // At the end of the output, as at the deadline, what has arrived so far is returned.
            if (read(output, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }

    // Asks the child to end and allows 250 waits of 20 ms, about five seconds, before killing it.
    // Calling it again does nothing, as both fields are back at -1.
    void stop() {
        if (output >= 0) {
            close(output);
            output = -1;
        }
        // The guard matters beyond saving work: kill with -1 signals every process it may reach,
        // and with 0 the caller's own group.
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        for (int i = 0; i < 250; ++i) {
            // WNOHANG returns 0 while the child still runs. Getting its pid back means it has
            // ended and been reaped, so no zombie remains.
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    // True from a successful start until stop(); a child that ended by itself still counts as
    // running.
    [[nodiscard]] bool running() const { return pid > 0; }

private:
    pid_t pid = -1;
    // Read end of the child's output, or -1 when the output goes to a file.
    int output = -1;
};

// dbus-daemon on a socket in a temporary folder, with a policy that lets anyone own and call
// anything, like the system bus of a test machine would.
class PrivateBus {
public:
    // The random number in the name gives each object its own folder for the configuration, socket
    // and logs.
    PrivateBus() {
        std::random_device seed;
        dir = std::filesystem::temp_directory_path() / ("larkvane-bus-" + std::to_string(seed()));
        std::filesystem::create_directories(dir);
    }
    ~PrivateBus() {
        // The mock goes first, while its bus still exists, and the folder last, since the socket
        // and logs lie in it. The connection may outlive the daemon: one opened by address does
        // not end the process when the bus closes, unlike one from g_bus_get.
        stopMock();
        daemon.stop();
        if (connection) g_object_unref(connection);
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Starts the bus; on failure returns false with the reason in error.
    bool start(std::string& error) {
        const std::filesystem::path config = dir / "bus.conf";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the daemon reads it.
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig>\n  <type>system</type>\n"
                                 "  <listen>unix:path=" << (dir / "system_bus_socket").string() << "</listen>\n"
                                 "  <auth>EXTERNAL</auth>\n"
                                 "  <policy context=\"default\">\n"
                                 "    <allow user=\"*\"/>\n    <allow own=\"*\"/>\n"
                                 "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                 "    <allow eavesdrop=\"true\"/>\n  </policy>\n</busconfig>\n";
        // Without forking, the daemon keeps the process id that Child ends later. The address is
        // printed to standard output, here the pipe.
        if (!daemon.start({kDaemon, "--config-file=" + config.string(), "--nofork", "--print-address"}, {},
                          dir / "daemon.log")) {
            error = "cannot start dbus-daemon";
            return false;
        }
        // This is also the wait for the daemon to be ready. An empty line means it ended or stayed
        // silent for 20 seconds, and then its log becomes the error text.
        address = daemon.readLine(std::chrono::seconds(20));
        if (address.empty()) {
            error = "dbus-daemon printed no address: " + log("daemon.log");
            return false;
        }
        GError* raw = nullptr;
        // Both flags are needed: the first makes this side authenticate as the client, the second
        // makes GIO greet the bus and obtain a unique name, without which the bus accepts no other
        // calls.
        connection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &raw);
        if (!connection) {
            error = std::string("cannot connect to the private bus: ") + raw->message;
            g_error_free(raw);
            return false;
        }
        return true;
    }

    // Starts the NetworkManager template and waits until it owns its name.
    bool startMock(std::string& error) {
        return startDbusmock({"--template", "networkmanager", "--system"}, "org.freedesktop.NetworkManager", error);
    }
    // Starts python3 -m dbusmock with the arguments on this bus (as the system bus with
    // --system, else as the session bus) and waits until it owns name.
    bool startDbusmock(const std::vector<std::string>& arguments, const std::string& name, std::string& error) {
        std::vector<std::string> command{kPython, "-m", "dbusmock"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        // Both variables hold the same address, so the mock lands on this bus whichever one it
        // picks. Its output is thrown away, because nobody reads it and a full pipe would block
        // the mock.
        if (!mock.start(command, {"DBUS_SYSTEM_BUS_ADDRESS=" + address, "DBUS_SESSION_BUS_ADDRESS=" + address},
                        dir / "mock.log", "/dev/null")) {
            error = "cannot start python3 -m dbusmock";
            return false;
        }
        // Polls 600 times with 25 ms between, so at least 15 seconds pass before giving up. A
        // started process is not enough, as calls fail until it owns the name. After a failure the
        // mock stays until stopMock() or the destructor.
        for (int i = 0; i < 600; ++i) {
            if (nameOwned(name.c_str())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        error = name + " did not appear on the bus: " + log("mock.log");
        return false;
    }

    // Every match rule the bus holds, of every connection, one a line: a signal subscription is
    // in force once its rule is listed here.
    std::string matchRules() {
        // The reply maps each connection's name to its list of rules. An error gives an empty
        // string, the same as no rules at all.
        GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus.Debug.Stats", "GetAllMatchRules", nullptr,
                                                      G_VARIANT_TYPE("(a{sas})"), G_DBUS_CALL_FLAGS_NONE, 2000,
                                                      nullptr, nullptr);
        if (!reply) return {};
        std::string rules;
        GVariantIter* connections = nullptr;
        g_variant_get(reply, "(a{sas})", &connections);
        const char* name = nullptr;
        GVariantIter* list = nullptr;
        // The & forms lend pointers into reply instead of copying, so reply is released last. The
        // inner iterator is new in each round and has to be freed each time.
        while (g_variant_iter_next(connections, "{&sas}", &name, &list)) {
            const char* rule = nullptr;
            while (g_variant_iter_next(list, "&s", &rule)) rules += std::string(rule) + "\n";
            g_variant_iter_free(list);
        }
        g_variant_iter_free(connections);
        g_variant_unref(reply);
        return rules;
    }
    // The bus keeps running, so a test can watch the service vanish and call startMock() again.
    void stopMock() { mock.stop(); }

    // Empty until start() has read it from the daemon.
    [[nodiscard]] const std::string& busAddress() const { return address; }
    // An address in this object's own folder where no socket is made, for testing a bus that can't
    // be reached.
    [[nodiscard]] std::string missingSocketAddress() const { return "unix:path=" + (dir / "no_such_socket").string(); }

    // Asks the bus itself, so it also works while the service is absent. A failed call counts as
    // not owned. Needs the connection from start().
    bool nameOwned(const char* name) {
        GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                      G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
                                                      nullptr);
        if (!reply) return false;
        // A gboolean is the size of an int, and g_variant_get writes all of it; a bool would be
        // too small.
        gboolean owned = FALSE;
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
        return owned;
    }

    // Calls the mock; the reply (owned, may be null on error) and the error message.
    GVariant* call(const std::string& path, const char* interface, const char* method, GVariant* parameters,
                   std::string* errorMessage = nullptr) {
        return callOn("org.freedesktop.NetworkManager", path, interface, method, parameters, errorMessage);
    }
    // The same, of another service on the bus.
    GVariant* callOn(const std::string& name, const std::string& path, const char* interface, const char* method,
                     GVariant* parameters, std::string* errorMessage = nullptr) {
        GError* raw = nullptr;
        // Takes over a floating parameters value, so callers pass g_variant_new(...) directly and
        // don't release it. No reply type is demanded, and the call waits at most five seconds.
        GVariant* reply = g_dbus_connection_call_sync(connection, name.c_str(), path.c_str(),
                                                      interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                      5000, nullptr, &raw);
        if (!reply) {
            // The message is copied only when asked for, but the error is freed either way.
            if (errorMessage) *errorMessage = raw->message;
            g_error_free(raw);
        }
        return reply;
    }

    // Calls the mock and returns the first string or object path of the reply, "" on error.
    std::string callForString(const std::string& path, const char* interface, const char* method,
                              GVariant* parameters, std::string* errorMessage = nullptr) {
        GVariant* reply = call(path, interface, method, parameters, errorMessage);
        if (!reply) return {};
        std::string result;
        // Asking an empty reply for its first child would be an error, so the count is checked
        // first. Such a reply, or a first value of another type, gives "" just as a failed call
        // does.
        if (g_variant_n_children(reply) > 0) {
            GVariant* first = g_variant_get_child_value(reply, 0);
            if (g_variant_is_of_type(first, G_VARIANT_TYPE_STRING) ||
                g_variant_is_of_type(first, G_VARIANT_TYPE_OBJECT_PATH)) {
                result = g_variant_get_string(first, nullptr);
            }
            g_variant_unref(first);
        }
        g_variant_unref(reply);
        return result;
    }

    // For methods whose reply value does not matter; true means that the mock answered without an
    // error.
    bool callMock(const std::string& path, const char* method, GVariant* parameters, std::string* errorMessage = nullptr) {
        GVariant* reply = call(path, kMockInterface, method, parameters, errorMessage);
        if (reply) g_variant_unref(reply);
        return reply != nullptr;
    }

    // Template state as python-dbusmock had just been started.
    bool reset() { return callMock(kMockPath, "Reset", nullptr); }

    // Returns the new device's object path, which the access point and profile helpers take as
    // device; "" on error.
    std::string addWifiDevice(const std::string& name, const std::string& interfaceName, guint32 state = 100) {
        // The arguments are variadic and unchecked, so each must match its letter in the format;
        // "i" reads a signed 32-bit value, hence the cast.
        return callForString(kMockPath, kMockInterface, "AddWiFiDevice",
                             g_variant_new("(ssi)", name.c_str(), interfaceName.c_str(), static_cast<gint32>(state)));
    }
    std::string addEthernetDevice(const std::string& name, const std::string& interfaceName) {
        return callForString(kMockPath, kMockInterface, "AddEthernetDevice",
                             g_variant_new("(ssi)", name.c_str(), interfaceName.c_str(), 100));
    }
    // Each access point gets the same hardware address, channel and security, so tests tell them
    // apart by path, name, SSID or strength.
    std::string addAccessPoint(const std::string& device, const std::string& name, const std::string& ssid,
                               guint8 strength) {
        // infrastructure mode, 2.4 GHz, WPA-PSK
        return callForString(kMockPath, kMockInterface, "AddAccessPoint",
                             g_variant_new("(ssssuuuyu)", device.c_str(), name.c_str(), ssid.c_str(),
                                           "00:11:22:33:44:55", 2u, 2437u, 54000u, strength, 0x100u));
    }
    // The access point goes out of range.
    bool removeAccessPoint(const std::string& device, const std::string& ap) {
        // Both arguments are object paths as the add helpers returned them, not the short names.
        return callMock(kMockPath, "RemoveAccessPoint", g_variant_new("(ss)", device.c_str(), ap.c_str()));
    }
    // A saved profile named after the SSID, for an access point already added to the device.
    std::string addWifiConnection(const std::string& device, const std::string& name, const std::string& ssid) {
        return callForString(kMockPath, kMockInterface, "AddWiFiConnection",
                             g_variant_new("(ssss)", device.c_str(), name.c_str(), ssid.c_str(), "wpa-psk"));
    }
    // A saved profile from settings in GVariant text form, type a{sa{sv}}.
    std::string addConnection(const std::string& settings) {
        GError* raw = nullptr;
        // The text may read {'connection': {'id': <'Home'>}}; the angle brackets box each value as
        // a variant. Text that doesn't parse gives "", the same as a refused profile.
        GVariant* value = g_variant_parse(G_VARIANT_TYPE("a{sa{sv}}"), settings.c_str(), nullptr, nullptr, &raw);
        if (!value) {
            g_error_free(raw);
            return {};
        }
        // The method takes one argument, so the dictionary is wrapped in a tuple of one. This goes
        // to the settings interface itself, not to the mock's control interface.
        return callForString(kSettingsPath, "org.freedesktop.NetworkManager.Settings", "AddConnection",
                             g_variant_new_tuple(&value, 1));
    }
    std::string activate(const std::string& device, const std::string& profile, const std::string& ap,
                         const std::string& name) {
        // The "^as" in the format reads a string array up to its null entry, so the terminator is
        // required even for one device.
        const gchar* devices[] = {device.c_str(), nullptr};
        return callForString(kMockPath, kMockInterface, "AddActiveConnection",
                             g_variant_new("(^assssu)", devices, profile.c_str(), ap.c_str(), name.c_str(), 2u));
    }
    // Goes to the mock's control object with the target path as an argument. A floating value is
    // taken over by the message.
    bool setProperty(const std::string& path, const char* interface, const char* name, GVariant* value) {
        return callMock(kMockPath, "SetProperty",
                        g_variant_new("(sssv)", path.c_str(), interface, name, value));
    }
    // Device.Disconnect as NetworkManager answers it: an error for a device that is not active,
    // else the device goes offline. With refuseWith set it always fails with that error name.
    bool addDisconnectMethod(const std::string& device, const std::string& refuseWith = "") {
        std::string code;
        if (!refuseWith.empty()) {
            // The name is pasted into Python source between single quotes, so it must not contain
            // one itself.
            code = "raise dbus.exceptions.DBusException('refused', name='" + refuseWith + "')\n";
        } else {
            // Python that the mock runs on each call; "/" is the path that stands for no
            // connection. An active device gets "/" and state 30 on the first Disconnect, so a
            // second one finds "/" and raises NotActive.
            code =
                "if self.Get('org.freedesktop.NetworkManager.Device', 'ActiveConnection') == '/':\n"
                "    raise dbus.exceptions.DBusException('This device is not active',"
                " name='org.freedesktop.NetworkManager.Device.NotActive')\n"
                "self.Set('org.freedesktop.NetworkManager.Device', 'ActiveConnection', dbus.ObjectPath('/'))\n"
                "self.Set('org.freedesktop.NetworkManager.Device', 'State', dbus.UInt32(30))\n";
        }
        // Called on the device's own object, so only that device gets the method. The two empty
        // strings are its signatures: no arguments, no result.
        return callMock(device, "AddMethod",
                        g_variant_new("(sssss)", "org.freedesktop.NetworkManager.Device", "Disconnect", "", "",
                                      code.c_str()));
    }

    // Arguments (strings and object paths) of every logged call of method on the object.
    std::vector<std::vector<std::string>> callsOf(const std::string& path, const char* method) {
        // Stays empty both when nothing was logged and when the mock could not be asked.
        std::vector<std::vector<std::string>> result;
        GVariant* reply = call(path, kMockInterface, "GetMethodCalls", g_variant_new("(s)", method));
        if (!reply) return result;
        GVariant* list = g_variant_get_child_value(reply, 0);
        for (gsize i = 0; i < g_variant_n_children(list); ++i) {
            GVariant* entry = g_variant_get_child_value(list, i);
            // Child 1 of an entry holds the arguments, and each is boxed in a variant that has to
            // be opened before its type can be tested.
            GVariant* args = g_variant_get_child_value(entry, 1);
            std::vector<std::string> strings;
            for (gsize j = 0; j < g_variant_n_children(args); ++j) {
                GVariant* boxed = g_variant_get_child_value(args, j);
                GVariant* arg = g_variant_get_variant(boxed);
                if (g_variant_is_of_type(arg, G_VARIANT_TYPE_STRING) ||
                    g_variant_is_of_type(arg, G_VARIANT_TYPE_OBJECT_PATH)) {
                    strings.emplace_back(g_variant_get_string(arg, nullptr));
                } else {
                    // Other types are printed without their type, so a number 5 becomes "5" and
                    // can be compared as text.
                    gchar* printed = g_variant_print(arg, FALSE);
                    strings.emplace_back(printed);
                    g_free(printed);
                }
                g_variant_unref(arg);
                g_variant_unref(boxed);
            }
            result.push_back(strings);
            g_variant_unref(args);
            g_variant_unref(entry);
        }
        g_variant_unref(list);
        g_variant_unref(reply);
        return result;
    }

    // Reads through the standard properties interface, as a client would. A failed call and a
    // value that is neither string nor object path both give "".
    std::string stringProperty(const std::string& path, const char* interface, const char* name) {
        GVariant* reply = call(path, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interface, name));
        if (!reply) return {};
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        std::string result = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
                                     g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)
                                 ? g_variant_get_string(value, nullptr)
                                 : "";
        // The result has already been copied into a std::string, so releasing the value it came
        // from does no harm.
        g_variant_unref(value);
        g_variant_unref(reply);
        return result;
    }

private:
    // A log that was never written reads as empty, so error messages can append it without a
    // check.
    std::string log(const char* name) const {
        std::ifstream in(dir / name);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path dir;
    Child daemon;
    Child mock;
    std::string address;
    // Null until start() succeeds; owned here and released in the destructor.
    GDBusConnection* connection = nullptr;
};

// Points DBUS_SYSTEM_BUS_ADDRESS somewhere while alive.
class SystemBusAddress {
public:
    // Only connections opened while this object lives follow the address. Changing the environment
    // is not thread-safe, so create it before starting threads that read it.
    explicit SystemBusAddress(const std::string& address) {
        // Both assignments belong to the if, joined by the comma. The old value is copied, since
        // setenv may invalidate the pointer from getenv.
        if (const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) saved = old, hadOne = true;
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    }
    ~SystemBusAddress() {
        if (hadOne) {
            setenv("DBUS_SYSTEM_BUS_ADDRESS", saved.c_str(), 1);
        } else {
            unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        }
    }
    SystemBusAddress(const SystemBusAddress&) = delete;
    SystemBusAddress& operator=(const SystemBusAddress&) = delete;

private:
    std::string saved;
    // Tells a variable that was set but empty from one that was unset, so the destructor restores
    // the right one.
    bool hadOne = false;
};

// Sets an environment variable while alive, or unsets it for a null value.
class ScopedVariable {
public:
    // The name is kept as a string because the destructor needs it after the caller's pointer may
    // be gone.
    ScopedVariable(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) saved = old, hadOne = true;
        // An empty string sets the variable to empty; only null removes it.
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedVariable() {
        // Restores the value found at construction, so nested objects for one name must end in
        // reverse order, as local variables do.
        if (hadOne) {
            setenv(name.c_str(), saved.c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name, saved;
    bool hadOne = false;
};

}  // namespace nmmock
