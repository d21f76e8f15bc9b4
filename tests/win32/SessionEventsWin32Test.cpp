/*
 * Posts real Windows notifications to the session-event layer and checks what its counter makes of
 * them. Both tests make the layer first, look up its window by class name, and post to it from a
 * second thread. The thread that made the layer must also be the one that asks it, since posted
 * messages wait in the queue of the window's own thread.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <wtsapi32.h>

#include <thread>

#include <SFML/Window/Window.hpp>

#include "platform/SessionEvents.h"
#include "platform/WindowWait.h"

namespace {

// An ordinary top-level search skips message-only windows, hence HWND_MESSAGE as the parent. Null
// when there is no such window.
HWND layerWindow() { return ::FindWindowExW(HWND_MESSAGE, nullptr, L"LarkvaneSessionEvents", nullptr); }

// Windows posts its notifications to the layer's message-only window from elsewhere; here another
// thread does, and this one, which made the layer, plays the frame thread.
TEST(SessionEventsWin32Test, TheSessionsLockAndSuspendAreTakenOnceAndNothingElse) {
    const auto events = makeSystemSessionEvents();
    const HWND window = layerWindow();
    ASSERT_NE(window, nullptr);
    const struct {
        const char* name;
        UINT message;
        WPARAM what;
        int requests;
    } cases[] = {
        {"session locked", WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 1},
        {"session unlocked", WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0},
        {"console disconnected", WM_WTSSESSION_CHANGE, WTS_CONSOLE_DISCONNECT, 0},
        {"about to suspend", WM_POWERBROADCAST, PBT_APMSUSPEND, 1},
        {"resumed", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0},
        {"power status changed", WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool posted = false;
        // Joined at once, so the message is queued and the flag written before either is looked
        // at.
        std::thread([&] { posted = ::PostMessageW(window, c.message, c.what, 0) != 0; }).join();
        ASSERT_TRUE(posted);
        // Asked before the take, which resets the count to 0 for the next case.
        EXPECT_EQ(events->lockRequestPending(), c.requests > 0);
        EXPECT_EQ(events->takeLockRequests(), c.requests);
        EXPECT_EQ(events->takeLockRequests(), 0);
    }
}

TEST(SessionEventsWin32Test, ANotificationEndsTheFrameThreadsWait) {
    const auto events = makeSystemSessionEvents();
    const HWND window = layerWindow();
    ASSERT_NE(window, nullptr);
    const DWORD started = ::GetTickCount();
    std::thread poster([&] {
        ::Sleep(50);
        ::PostMessageW(window, WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 0);
    });
    const sf::Window unused;
    WindowWait wait;
    // Generous: the wait ends at the message, far before it.
    while (!events->lockRequestPending() && ::GetTickCount() - started < 60000) {
        (void)wait.wait(unused, sf::seconds(60.f));
    }
    // A thread still joinable when destroyed would end the program.
    poster.join();
    EXPECT_LT(::GetTickCount() - started, 60000u) << "the wait ran to its end";
    EXPECT_EQ(events->takeLockRequests(), 1);
}

}  // namespace
