#include "platform/ThreadPriority.h"

#include <thread>

#include <gtest/gtest.h>

namespace {

// Lowering is for one helper thread: the thread that started it, and threads started after it,
// keep the frame's priority.
TEST(ThreadPriorityTest, OnlyTheCallingThreadIsLowered) {
    if (ThreadPriority::isBackground()) GTEST_SKIP() << "the tests themselves run at background priority";
    bool lowered = false;
    bool lowEnough = false;
    bool again = false;
    std::thread([&] {
        lowered = ThreadPriority::lowerForBackgroundWork();
        lowEnough = ThreadPriority::isBackground();
        again = ThreadPriority::lowerForBackgroundWork() && ThreadPriority::isBackground();
    }).join();
    EXPECT_TRUE(lowered);
    EXPECT_TRUE(lowEnough);
    EXPECT_TRUE(again) << "a thread lowered already stays lowered";
    EXPECT_FALSE(ThreadPriority::isBackground()) << "the starting thread";
    bool laterLow = true;
    std::thread([&] { laterLow = ThreadPriority::isBackground(); }).join();
    EXPECT_FALSE(laterLow) << "a thread started afterwards";
}

}  // namespace
