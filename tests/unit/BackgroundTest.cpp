/*
 * Checks how work is handed to a thread starter, through Background::run and through Beside, and
 * what becomes of it when the starter refuses. Run gives back an invalid future and drops the
 * work, while Beside keeps it for the first wait.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/SecretBytes.h"
#include "platform/Background.h"
#include "support/TestSupport.h"

namespace {

constexpr auto deadline = std::chrono::seconds(20);

TEST(BackgroundTest, RunHandsTheResultOverOrRefusesWithoutRunning) {
    // The work owns a SecretBytes, which can't be copied: the helper takes it as it is.
    SecretBytes secret("owned by the work");
    std::future<std::size_t> answer =
        Background::run(systemThreadStarter(), [owned = std::move(secret)] { return owned.size(); });
    ASSERT_TRUE(answer.valid());
    ASSERT_EQ(answer.wait_for(deadline), std::future_status::ready);
    // The 17 characters of the literal, without its terminating null.
    EXPECT_EQ(answer.get(), 17u);

    RefusingThreads refusing;
    bool ran = false;
    std::future<void> refused = Background::run(refusing, [&ran] { ran = true; });
    EXPECT_FALSE(refused.valid());
    EXPECT_FALSE(ran);
    EXPECT_EQ(refusing.refused, 1);
}

TEST(BackgroundTest, BesideRunsOnItsThreadOrInlineAtTheFirstWait) {
    const std::thread::id caller = std::this_thread::get_id();
    {
        // Declared before side, so that it outlives the thread that writes to it.
        std::thread::id ranOn;
        Beside side(systemThreadStarter(), [&ranOn] { ranOn = std::this_thread::get_id(); });
        EXPECT_TRUE(side.onThread());
        side.wait();
        EXPECT_NE(ranOn, caller);
        // A default id belongs to no thread. Work that never ran would leave it here and still
        // pass the check against caller.
        EXPECT_NE(ranOn, std::thread::id());
    }

    RefusingThreads refusing;
    int runs = 0;
    std::thread::id ranOn;
    {
        Beside side(refusing, [&] {
            ++runs;
            ranOn = std::this_thread::get_id();
        });
        EXPECT_FALSE(side.onThread());
        EXPECT_EQ(runs, 0) << "inline work waits for its wait()";
        side.wait();
        // A second wait must not run the work again; runs stays at 1.
        side.wait();
    }
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, caller);

    // Nobody waited: the work that no thread took is never run.
    { Beside unwaited(refusing, [&runs] { ++runs; }); }
    EXPECT_EQ(runs, 1);
}

TEST(BackgroundTest, TheDestructorJoinsAThreadUnderWay) {
    GatedThreads gated;
    bool done = false;
    {
        Beside side(gated, [&done] { done = true; });
        // Opened before side goes out of scope, since its destructor waits for the work. No wait()
        // is called here, so done can only be relied on after the block because of that join.
        gated.open();
    }
    EXPECT_TRUE(done);
}

}  // namespace
