#include "platform/ThreadName.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/Background.h"

namespace {

// What a thread is called, as the system reports it, after asking for a name.
std::string nameAfter(const std::string& asked) {
    std::string reported;
    std::thread([&] {
        if (ThreadName::nameThisThread(asked)) reported = ThreadName::ofThisThread();
    }).join();
    return reported;
}

// Linux refuses names past 15 bytes outright; a helper named that way would stay unnamed.
TEST(ThreadNameTest, NamesUpToTheLongestAndCutsLongerOnes) {
    const struct {
        std::string asked;
        std::string reported;
    } cases[] = {
        {"lv-session", "lv-session"},
        {"exactly-15-byte", "exactly-15-byte"},
        {"lv-a-name-longer-than-any-system-keeps", "lv-a-name-longe"},
    };
    for (const auto& c : cases) EXPECT_EQ(nameAfter(c.asked), c.reported) << c.asked;
}

// The name is the calling thread's: the thread that started it keeps its own.
TEST(ThreadNameTest, OnlyTheCallingThreadIsNamed) {
    const std::string mine = ThreadName::ofThisThread();
    ASSERT_EQ(nameAfter("lv-other"), "lv-other");
    EXPECT_EQ(ThreadName::ofThisThread(), mine);
}

// Work handed to a helper runs on a thread named as the vault's, not after the program.
TEST(ThreadNameTest, BackgroundWorkRunsOnANamedThread) {
    auto reply = Background::run(systemThreadStarter(), [] { return ThreadName::ofThisThread(); });
    ASSERT_TRUE(reply.valid());
    EXPECT_EQ(reply.get(), "lv-work");
}

}  // namespace
