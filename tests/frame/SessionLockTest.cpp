#include <gtest/gtest.h>

#include <functional>

#include "app/FramePacing.h"
#include "documents/FileMenu.h"
#include "support/TestSupport.h"
#include "support/UnlockedVaultTest.h"

namespace {

const std::string masterKey = "Trigger-test-key";

// Every way a vault locks takes the same steps: the keys wiped, the unlock field emptied, the
// wireless guard reset and disarmed, the vault's copy taken off the clipboard.
class LockTriggerTest : public UnlockedVaultTest {
protected:
    LockTriggerTest() : UnlockedVaultTest(masterKey) {}
    void SetUp() override {
        h.frames(6, sf::seconds(0.3f));  // the pointer at rest, so only the idle case is idle
    }
};

TEST_F(LockTriggerTest, EveryTriggerTakesTheSameSteps) {
    const struct {
        const char* name;
        std::function<void()> lock;
    } triggers[] = {
        {"idle minutes",
         [&] {
             app().session.autoLockMinutes = 1;
             h.advance(sf::seconds(61.f));
             h.frame();
         }},
        {"leaving the machine",
         [&] {
             h.sessionEvents.requests = 2;  // the screen saver started and the session locked
             h.frame();
         }},
        {"Ctrl+L",
         [&] {
             h.input.keys = {sf::Keyboard::LControl, sf::Keyboard::L};
             h.frames(1);
             h.input.keys.clear();
         }},
        {"padlock", [&] { h.clickAt(FrameHarness::centreOf(app().fileMenu.icons[FileMenu::lockIcon])); }},
    };
    for (const auto& t : triggers) {
        SCOPED_TRACE(t.name);
        app().session.stage = VaultStage::unlocked;
        app().session.MasterKey = masterKey;
        app().session.sealKey = Seal::deriveKey(masterKey);
        app().session.autoLockMinutes = 5;
        app().session.idleClock.restart();
        app().unlockScreen.typedPassword = "half-typed";
        app().unlockScreen.maskedPassword = "**********";
        app().guard.adapterDisconnected = app().guard.reconnectDone = app().guard.guardDone = true;
        app().guard.guardArmed = true;
        ASSERT_TRUE(h.clipboard.setText("Generated#1"));
        const std::size_t clears = h.clipboard.count("clearIfOwn");
        h.advance(sf::seconds(1.f));

        t.lock();
        ASSERT_EQ(app().session.stage, VaultStage::locked);
        EXPECT_TRUE(app().session.MasterKey.empty());
        EXPECT_TRUE(app().session.sealKey.empty());
        EXPECT_EQ(h.clipboard.contents, "") << "the vault's copy stays on the clipboard";
        EXPECT_EQ(h.clipboard.count("clearIfOwn"), clears + 1);
        EXPECT_EQ(app().unlockScreen.typedPassword, "");
        EXPECT_EQ(app().unlockScreen.maskedPassword, "");
        EXPECT_EQ(app().unlockScreen.typedText.getString().toAnsiString(), "_");
        EXPECT_FALSE(app().guard.adapterDisconnected);
        EXPECT_FALSE(app().guard.reconnectDone);
        EXPECT_FALSE(app().guard.guardArmed);
        EXPECT_FALSE(app().guard.guardDone);
        h.frames(1);
    }
}

// The user leaving the machine (the session locked, the screen saver started, sleep coming), as
// the scripted session events report it.
class SessionLockTest : public UnlockedVaultTest {};

TEST_F(SessionLockTest, MessagesLockTheVaultOnceAndAreUsedUp) {
    h.frame();
    h.sessionEvents.requests = 2;
    h.frame();
    ASSERT_EQ(app().session.stage, VaultStage::locked);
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

    h.frames(1);  // lays the screens out, for the resting point
    ScriptedLoopHost host{h.time};
    app().options.loopHost = &host;
    app().options.limitFrameRate = true;
    h.input.mouse = h.pixelOverNothing();  // resting over nothing
    // Long enough without input for the loop to sleep with no frame due.
    host.horizon = h.time.now() + sf::seconds(3.f);
    while (app().loopStep()) {
    }
    host.horizon = FramePacer::never;
    // The message arrives while the loop sleeps.
    h.advance(sf::milliseconds(50));
    h.sessionEvents.requests = 1;
    const sf::Time arrived = h.time.now();
    EXPECT_TRUE(app().loopStep());
    EXPECT_EQ(app().session.stage, VaultStage::locked);
    EXPECT_EQ(h.time.now(), arrived) << "the frame waited for a later wake";
}

}  // namespace
