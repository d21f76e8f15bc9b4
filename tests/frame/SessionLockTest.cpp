#include <gtest/gtest.h>

#include "app/FramePacing.h"
#include "support/TestSupport.h"
#include "support/UnlockedVaultTest.h"

namespace {

// The user leaving the machine (the session locked, the screen saver started, sleep coming), as
// the scripted session events report it.
class SessionLockTest : public UnlockedVaultTest {};

TEST_F(SessionLockTest, LeavingTheMachineLocksAnOpenVaultOnceAsTheIdleClockDoes) {
    h.frame();
    app().unlockScreen.typedPassword = "half-typed";
    app().unlockScreen.maskedPassword = "**********";
    app().guard.adapterDisconnected = app().guard.reconnectDone = app().guard.guardDone = true;
    ASSERT_TRUE(h.clipboard.setText("Generated#1"));
    h.sessionEvents.requests = 2;  // the screen saver started and the session locked
    h.frame();
    ASSERT_EQ(app().session.stage, VaultStage::locked);
    EXPECT_EQ(h.clipboard.contents, "") << "the vault's copy stays on the clipboard";
    EXPECT_EQ(h.clipboard.count("clearIfOwn"), 1u);
    EXPECT_EQ(app().unlockScreen.typedPassword, "");
    EXPECT_EQ(app().unlockScreen.maskedPassword, "");
    EXPECT_EQ(app().unlockScreen.typedText.getString().toAnsiString(), "_");
    EXPECT_FALSE(app().guard.adapterDisconnected);
    EXPECT_FALSE(app().guard.reconnectDone);
    EXPECT_FALSE(app().guard.guardArmed);
    EXPECT_FALSE(app().guard.guardDone);
    EXPECT_EQ(h.sessionEvents.requests, 0);

    // Unlocked again, the vault stays open: each message locks once.
    app().session.stage = VaultStage::unlocked;
    h.frames(3);
    EXPECT_EQ(app().session.stage, VaultStage::unlocked);
}

TEST_F(SessionLockTest, AMessageBeforeTheVaultIsOpenIsDroppedNotKeptForLater) {
    for (const VaultStage stage : {VaultStage::setUp, VaultStage::locked}) {
        SCOPED_TRACE(testing::PrintToString(stage));
        app().session.stage = stage;
        h.sessionEvents.requests = 1;
        h.frame();
        EXPECT_EQ(app().session.stage, stage);
        EXPECT_EQ(h.sessionEvents.requests, 0);
        app().session.stage = VaultStage::unlocked;
        h.frames(2);
        EXPECT_EQ(app().session.stage, VaultStage::unlocked);
    }
}

TEST_F(SessionLockTest, AMessageEndsTheIdleWaitAndTheLockingFrameRunsAtOnce) {
    ASSERT_FALSE(h.sessionEvents.wakeTargets.empty());
    EXPECT_EQ(h.sessionEvents.wakeTargets.back(), app().window.getSystemHandle());

    ScriptedLoopHost host{h.time};
    app().options.loopHost = &host;
    app().options.limitFrameRate = true;
    h.input.mouse = {1200, 790};  // resting over nothing
    // Long enough without input for the loop's lowest rate.
    for (const sf::Time end = h.time.now() + sf::seconds(3.f); h.time.now() < end;) app().loopStep();
    // The message arrives while the loop waits for its next idle frame.
    h.advance(FramePacer::idleInterval / 2.f);
    h.sessionEvents.requests = 1;
    const sf::Time arrived = h.time.now();
    app().loopStep();
    EXPECT_EQ(app().session.stage, VaultStage::locked);
    EXPECT_EQ(h.time.now(), arrived) << "the frame waited for the next idle one";
}

}  // namespace
