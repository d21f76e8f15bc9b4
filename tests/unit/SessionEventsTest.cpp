#include "platform/SessionEvents.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/NetworkManagerMock.h"
#include "support/TestSupport.h"
#include "support/Eventually.h"

namespace {

using nmmock::PrivateBus;
using nmmock::ScopedVariable;

const char* const kLogin = "org.freedesktop.login1";
const char* const kManagerPath = "/org/freedesktop/login1";
const char* const kOwnSession = "/org/freedesktop/login1/session/c7";
const char* const kOtherSession = "/org/freedesktop/login1/session/c8";
const char* const kScreenSaver = "org.freedesktop.ScreenSaver";
const char* const kMock = "org.freedesktop.DBus.Mock";
const char* const kLogindTemplate = "/usr/lib/python3/dist-packages/dbusmock/templates/logind.py";

// Standard error, file descriptor 2, into a file while alive: the layer writes from its own
// thread, and a file can be read meanwhile.
class ErrorOutput {
public:
    ErrorOutput() : path(std::filesystem::temp_directory_path() / ("larkvane-stderr-" + std::to_string(getpid()))) {
        // Flushing before the switch sends text still buffered to the old target. The descriptor
        // is then duplicated so that it can be restored, and after dup2 the file stays open as
        // descriptor 2, so its first descriptor can be closed.
        std::fflush(stderr);
        saved = dup(2);
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(file, 2);
        close(file);
    }
    // Undoes the constructor in order: buffered text still goes to the file, then descriptor 2
    // returns to its former target, and the file is removed last.
    ~ErrorOutput() {
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        std::filesystem::remove(path);
    }
    ErrorOutput(const ErrorOutput&) = delete;
    ErrorOutput& operator=(const ErrorOutput&) = delete;
    [[nodiscard]] std::string text() const { return readFile(path); }

private:
    std::filesystem::path path;
    int saved = -1;
};

// logind's template on a private system bus with the vault's session c7 and another one, c8,
// and a generic mock of the screen saver on a private session bus; one layer watches both for
// the whole suite.
class SessionEventsTest : public ::testing::Test {
protected:
    // Records problems in skipReason or setupError instead of asserting, so that SetUp can skip or
    // fail each test with the reason.
    static void SetUpTestSuite() {
        skipReason = nmmock::missingTools();
        if (access(kLogindTemplate, R_OK) != 0) skipReason += std::string(kLogindTemplate) + " (python3-dbusmock)";
        if (!skipReason.empty()) return;
        system = std::make_unique<PrivateBus>();
        session = std::make_unique<PrivateBus>();
        std::string error;
        if (!system->start(error) || !session->start(error) ||
            !system->startDbusmock({"--template", "logind", "--system"}, kLogin, error) ||
            !session->startDbusmock({kScreenSaver, "/ScreenSaver", kScreenSaver}, kScreenSaver, error)) {
            setupError = error;
            return;
        }
        for (const char* id : {"c7", "c8"}) {
            // The arguments are session id, seat, user id, user name and whether the session is
            // active. The id becomes the last part of the object path, which is how kOwnSession
            // and kOtherSession come to exist.
            GVariant* added = system->callOn(kLogin, kManagerPath, kMock, "AddSession",
                                             g_variant_new("(ssusb)", id, "seat0", 1000u, "tester", TRUE), &error);
            if (added == nullptr) {
                setupError = "AddSession: " + error;
                return;
            }
            g_variant_unref(added);
        }
        // These variables need the addresses of running buses and must be set before the layer is
        // created, or it would look for the desktop's real buses.
        systemAddress = std::make_unique<ScopedVariable>("DBUS_SYSTEM_BUS_ADDRESS", system->busAddress().c_str());
        sessionAddress = std::make_unique<ScopedVariable>("DBUS_SESSION_BUS_ADDRESS", session->busAddress().c_str());
        // The template has no GetSessionByPID: the session is found by the desktop's id.
        sessionId = std::make_unique<ScopedVariable>("XDG_SESSION_ID", "c7");
        events = makeSystemSessionEvents();
        // Each signal is heard once its subscription is in force on the bus.
        const bool watching = eventually([] {
            const std::string systemRules = system->matchRules();
            const std::string sessionRules = session->matchRules();
            return systemRules.find("member='PrepareForSleep'") != std::string::npos &&
                   systemRules.find("member='Lock'") != std::string::npos &&
                   systemRules.find(std::string("path='") + kOwnSession + "'") != std::string::npos &&
                   sessionRules.find("member='ActiveChanged'") != std::string::npos;
        });
        if (!watching) setupError = "the layer did not subscribe: " + system->matchRules() + session->matchRules();
    }
    // Releases things in reverse order: the layer goes while its buses still run, then the
    // variables, then the buses. After a skipped or failed setup some pointers are null, and
    // resetting those does nothing.
    static void TearDownTestSuite() {
        events.reset();
        sessionId.reset();
        sessionAddress.reset();
        systemAddress.reset();
        session.reset();
        system.reset();
    }
    // Both the skip and the failed assertion end the test before its body runs, so the body may
    // rely on the buses and the layer being there.
    void SetUp() override {
        if (!skipReason.empty()) GTEST_SKIP() << "not installed: " << skipReason;
        ASSERT_EQ(setupError, "");
    }

    static void emitOnManager(const char* name, bool value) {
        call(*system, kLogin, kManagerPath, kMock, "EmitSignal",
             g_variant_new("(sss@av)", "org.freedesktop.login1.Manager", name, "b", flagArgs(value)));
    }
    static void emitActiveChanged(bool value) {
        call(*session, kScreenSaver, "/ScreenSaver", kMock, "EmitSignal",
             g_variant_new("(sss@av)", kScreenSaver, "ActiveChanged", "b", flagArgs(value)));
    }
    // EmitSignal takes the signal's arguments as an array of variants, so one boolean is boxed and
    // put into an array of length 1. The array takes over the floating reference of its element,
    // and the "@av" in the callers' formats takes over the array.
    static GVariant* flagArgs(bool value) {
        GVariant* flag = g_variant_new_variant(g_variant_new_boolean(value));
        return g_variant_new_array(G_VARIANT_TYPE_VARIANT, &flag, 1);
    }
    // Returns nothing because ASSERT_NE needs a void function. A failure leaves only this helper,
    // so the caller carries on with the test already marked as failed. Methods without arguments
    // get nullptr as parameters.
    static void call(PrivateBus& bus, const char* name, const char* path, const char* interface, const char* method,
                     GVariant* parameters) {
        std::string error;
        GVariant* reply = bus.callOn(name, path, interface, method, parameters, &error);
        ASSERT_NE(reply, nullptr) << method << ": " << error;
        g_variant_unref(reply);
    }

    // The requests a step made. A signal that always locks follows it from the same sender, so
    // the step's own signals were counted before that one: the count is awaited up to it, then
    // watched a little longer for a request the step should not have made.
    static int requestsOfStep(bool sessionBus, int expected) {
        // The marker uses the bus of the step, since nothing orders messages across two separate
        // buses.
        if (sessionBus) {
            emitActiveChanged(true);
        } else {
            emitOnManager("PrepareForSleep", true);
        }
        int total = 0;
        // takeLockRequests hands over the requests since the last call, so they are added up. With
        // one request expected the loop waits for 2, with none for 1. The result of the wait is
        // not needed: if the marker's request is missing, the total falls short and the caller's
        // comparison fails.
        eventually([&] {
            total += events->takeLockRequests();
            return total >= expected + 1;
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until) {
            total += events->takeLockRequests();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Takes off the marker's own request. A sleep signal gives 1 + 1 - 1 = 1 and a wake-up 0 +
        // 1 - 1 = 0; if not even the marker arrived, the result is -1.
        return total - 1;
    }

    static inline std::unique_ptr<PrivateBus> system, session;
    static inline std::unique_ptr<ScopedVariable> systemAddress, sessionAddress, sessionId;
    static inline std::unique_ptr<SessionEvents> events;
    static inline std::string skipReason, setupError;
};

TEST_F(SessionEventsTest, LocksWhenTheUserLeavesAndOnlyThen) {
    // The order matters for the locked hint: the row that clears it follows the one that set it,
    // so it tests a real change from TRUE to FALSE.
    const struct {
        const char* name;
        bool sessionBus;
        std::function<void()> act;
        int requests;
    } cases[] = {
        {"the machine is about to sleep", false, [] { emitOnManager("PrepareForSleep", true); }, 1},
        {"the machine woke up", false, [] { emitOnManager("PrepareForSleep", false); }, 0},
        {"the session is locked",
         false,
         [] { call(*system, kLogin, kOwnSession, "org.freedesktop.login1.Session", "Lock", nullptr); },
         1},
        {"the lock screen set the session's locked hint",
         false,
         [] {
             call(*system, kLogin, kOwnSession, "org.freedesktop.login1.Session", "SetLockedHint",
                  g_variant_new("(b)", TRUE));
         },
         1},
        {"the hint was cleared",
         false,
         [] {
             call(*system, kLogin, kOwnSession, "org.freedesktop.login1.Session", "SetLockedHint",
                  g_variant_new("(b)", FALSE));
         },
         0},
        {"another session is locked",
         false,
         [] { call(*system, kLogin, kOtherSession, "org.freedesktop.login1.Session", "Lock", nullptr); },
         0},
        {"the screen saver started", true, [] { emitActiveChanged(true); }, 1},
        {"the screen saver stopped", true, [] { emitActiveChanged(false); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(requestsOfStep(c.sessionBus, c.requests), c.requests);
        // Nothing may be left over, or the next row would count a request of this one.
        EXPECT_FALSE(events->lockRequestPending());
    }
}

TEST(SessionEventsWithoutServicesTest, AMissingBusOrServiceIsWrittenOnceAndNeverLocks) {
    if (!nmmock::missingTools().empty()) GTEST_SKIP() << "not installed: " << nmmock::missingTools();
    PrivateBus emptySystem, emptySession;
    std::string error;
    ASSERT_TRUE(emptySystem.start(error)) << error;
    ASSERT_TRUE(emptySession.start(error)) << error;
    // Two degrees of absence: addresses where no bus listens, and running buses on which neither
    // service is present. Some expected lines are only the fixed beginning, because the layer adds
    // a reason after them.
    const struct {
        const char* name;
        std::string systemAddress, sessionAddress;
        const char* systemLine;
        const char* sessionLine;
    } cases[] = {
        {"no buses", emptySystem.missingSocketAddress(), emptySession.missingSocketAddress(),
         "Sleep and session locks are not watched: no system bus", "The screen saver is not watched: no session bus"},
        {"buses without logind or a screen saver", emptySystem.busAddress(), emptySession.busAddress(),
         "The session's lock is not watched: ", "No screen saver on the session bus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedVariable systemAddress("DBUS_SYSTEM_BUS_ADDRESS", c.systemAddress.c_str());
        ScopedVariable sessionAddress("DBUS_SESSION_BUS_ADDRESS", c.sessionAddress.c_str());
        ScopedVariable sessionId("XDG_SESSION_ID", nullptr);
        // Created before the layer, so that even its first line lands in the file.
        ErrorOutput output;
        auto events = makeSystemSessionEvents();
        EXPECT_TRUE(eventually([&] {
            const std::string text = output.text();
            return text.find(c.systemLine) != std::string::npos && text.find(c.sessionLine) != std::string::npos;
        })) << output.text();
        EXPECT_EQ(events->takeLockRequests(), 0);
        // The layer is destroyed before the last read, so anything it writes while shutting down
        // is counted too. Both expected lines appear once, and exactly two newlines leave no room
        // for a third line.
        events.reset();
        const std::string text = output.text();
        EXPECT_EQ(countOf(text, c.systemLine), 1u) << text;
        EXPECT_EQ(countOf(text, c.sessionLine), 1u) << text;
        EXPECT_EQ(countOf(text, "\n"), 2u) << "nothing else is written: " << text;
    }
}

}  // namespace
