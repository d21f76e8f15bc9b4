#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <SFML/Window.hpp>

#include "app/WakingThreads.h"
#include "platform/WindowWait.h"

namespace {

using Ended = WindowWait::Ended;
// Long enough that only a wait that nothing ended reaches it.
const sf::Time longWait = sf::seconds(60.f);

// Waits until the wait ends with redraw, reading the window's events between waits; false when a
// minute passes first.
bool redrawCame(WindowWait& wait, sf::Window& window) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < end) {
        if (wait.wait(window, longWait) == Ended::redraw) return true;
        sf::Event ignored{};
        while (window.pollEvent(ignored)) {
        }
    }
    return false;
}

class WindowWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.create(sf::VideoMode(200, 120), "wait");
        wait.watch(window.getSystemHandle());
        // What the window's making asked for (its first exposure) is taken first.
        sf::Event ignored{};
        for (int i = 0; i < 50 && wait.wait(window, sf::milliseconds(20)) != Ended::timeout; ++i) {
            while (window.pollEvent(ignored)) {
            }
        }
    }

    sf::Window window;
    WindowWait wait;
};

TEST_F(WindowWaitTest, NothingHappeningEndsItOnlyByItsTimeout) {
    EXPECT_EQ(wait.wait(window, sf::milliseconds(30)), Ended::timeout);
}

TEST_F(WindowWaitTest, WorkEndingOnAHelperThreadWakesIt) {
    const struct {
        const char* label;
        std::function<void(WindowWait&)> wake;
    } wakes[] = {
        {"wake", [](WindowWait& w) { w.wake(); }},
        {"waker", [](WindowWait& w) { w.waker()(); }},
        {"helper started through the App's threads",
         [](WindowWait& w) {
             WakingThreads threads(systemThreadStarter(), w);
             std::thread helper = threads.start([] {});
             ASSERT_TRUE(helper.joinable());
             helper.detach();
         }},
    };
    for (const auto& w : wakes) {
        SCOPED_TRACE(w.label);
        // Before the wait or during it, the wait ends with it (the window's own events may end
        // a wait first), once.
        w.wake(wait);
        EXPECT_TRUE(redrawCame(wait, window));
        std::thread later([&] { w.wake(wait); });
        EXPECT_TRUE(redrawCame(wait, window));
        later.join();
        EXPECT_NE(wait.wait(window, sf::milliseconds(10)), Ended::redraw);
    }
}

TEST_F(WindowWaitTest, AWindowShownAgainAsksForAFrame) {
    window.setVisible(false);
    window.setVisible(true);
    EXPECT_TRUE(redrawCame(wait, window));
}

}  // namespace
