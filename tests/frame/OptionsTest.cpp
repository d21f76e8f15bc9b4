/*
 * Checks the options popup and the idle lock by sending simulated input to the application and
 * moving a clock that the tests control. The popup tests press arrows or the check box and compare
 * the live value, the text on screen and the preference file. The auto-lock tests set the minutes
 * directly, move the clock to either side of the limit and read the vault's stage. The last test
 * writes the files before the application starts and checks that they are read.
 */
#include <gtest/gtest.h>

#include <chrono>

#include <climits>
#include <string>

#include "documents/FileMenu.h"
#include "ui/Style.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "support/UnlockedVaultTest.h"

namespace {

namespace fs = std::filesystem;

// About 7 ms, a short step for going just past a time limit without adding noticeable idle time.
const sf::Time frameStep = sf::seconds(1.f / 144.f);
// Where the pieces of a closed popup are expected, far out of the pointer's reach.
const sf::Vector2f parked(999999.f, 999999.f);

// The unlocked vault with the tool bar in reach.
class OptionsTest : public UnlockedVaultTest {
protected:
    void SetUp() override {
        h.advance(sf::seconds(1.f));
        h.frames(2);
        // A sprite without its texture has no width, and clicks aimed at its centre would then
        // test nothing.
        ASSERT_GT(app().optionsPopup.lockPlus.getGlobalBounds().width, 0.f) << "textures missing";
    }

    FileMenu& menu() { return h.app->fileMenu; }
    // Lies inside the sandbox, so these tests neither read nor overwrite settings kept elsewhere.
    fs::path saves() const { return h.sandbox.path() / "src" / "Saves"; }

    void openPopup() {
        h.clickAt(FrameHarness::centreOf(menu().icons[FileMenu::optionsIcon]));
        ASSERT_TRUE(app().content.optionsOpen);
    }
};

TEST_F(OptionsTest, OpenPopupLaysOutBothGroupsAndShowsTheValues) {
    openPopup();
    const struct {
        const char* label;
        // A reference, so the same table can be checked again after the popup closes; a copy would
        // keep the old position. The base type takes sprites, texts and shapes alike.
        const sf::Transformable& piece;
        sf::Vector2f at;
    } pieces[] = {
        {"close button", app().optionsPopup.optionsCloseButton, {1430.f, 40.f}},
        {"title", app().optionsPopup.optionsTitle, {740.f, 40.f}},
        {"lock panel", app().optionsPopup.optionsPanels[0], {300.f, 110.f}},
        {"clipboard panel", app().optionsPopup.optionsPanels[1], {300.f, 285.f}},
        {"lock heading", app().optionsPopup.lockHeading, {330.f, 130.f}},
        {"lock caption", app().optionsPopup.lockCaption, {330.f, 170.f}},
        {"lock value", app().optionsPopup.lockValue, {330.f, 195.f}},
        {"lock minus", app().optionsPopup.lockMinus, {660.f, 170.f}},
        {"lock plus", app().optionsPopup.lockPlus, {710.f, 170.f}},
        {"clipboard heading", app().optionsPopup.clipboardHeading, {330.f, 305.f}},
        {"clipboard caption", app().optionsPopup.clipboardCaption, {330.f, 345.f}},
        {"clipboard value", app().optionsPopup.clipboardValue, {330.f, 370.f}},
        {"clipboard minus", app().optionsPopup.clipboardMinus, {660.f, 345.f}},
        {"clipboard plus", app().optionsPopup.clipboardPlus, {710.f, 345.f}},
        {"soft wrap panel", app().optionsPopup.optionsPanels[2], {300.f, 460.f}},
        {"soft wrap heading", app().optionsPopup.wrapHeading, {330.f, 480.f}},
        {"soft wrap caption", app().optionsPopup.wrapCaption, {330.f, 520.f}},
        {"soft wrap value", app().optionsPopup.wrapValue, {330.f, 545.f}},
        {"soft wrap box", app().optionsPopup.wrapBox, {715.f, 522.f}},
    };
    // The groups repeat every 175 pixels: the panels are at 110, 285 and 460, and their headings
    // at 130, 305 and 480. Moving one group means moving its panel, heading, caption, value and
    // controls together.
    for (const auto& p : pieces) EXPECT_EQ(p.piece.getPosition(), p.at) << p.label;
    EXPECT_EQ(app().optionsPopup.lockValue.getString().toAnsiString(), "5 min");
    EXPECT_EQ(app().optionsPopup.clipboardValue.getString().toAnsiString(), "10 sec");
    EXPECT_EQ(app().optionsPopup.wrapValue.getString().toAnsiString(), "on");
    EXPECT_EQ(app().optionsPopup.wrapBox.getTextureRect(), app().style.pictures.frame(Picture::checkBox, SheetFrame::ticked));
    EXPECT_EQ(app().optionsPopup.lockMinus.getTextureRect(), app().style.pictures.frame(Picture::arrows, SheetFrame::minus));
    EXPECT_EQ(app().optionsPopup.lockPlus.getTextureRect(), app().style.pictures.frame(Picture::arrows, SheetFrame::plus));

    // The arrow under the pointer at full opacity, the others dimmed.
    h.moveTo(FrameHarness::centreOf(app().optionsPopup.clipboardPlus));
    for (const sf::Sprite* arrow : {&app().optionsPopup.lockMinus, &app().optionsPopup.lockPlus, &app().optionsPopup.clipboardMinus}) {
        EXPECT_EQ(arrow->getColor().a, 200);
    }
    EXPECT_EQ(app().optionsPopup.clipboardPlus.getColor().a, 255);

    h.clickAt(FrameHarness::centreOf(app().optionsPopup.optionsCloseButton));
    EXPECT_FALSE(app().content.optionsOpen);
    for (const auto& p : pieces) EXPECT_EQ(p.piece.getPosition(), parked) << p.label;
}

TEST_F(OptionsTest, ArrowsChangeTheValuesAndWriteTheirFiles) {
    openPopup();
    const fs::path lockFile = saves() / "AFKTimerPreferences.txt";
    const fs::path clipboardFile = saves() / "ClipboardTimePreferences.txt";
    const struct {
        const char* label;
        // The arrow and the value are references into the running application: the loop sets the
        // value through them and reads back what the click made of it.
        sf::Sprite& arrow;
        std::int32_t& value;
        std::int32_t before, after;
        fs::path file;
        const char* content;  // null: the file is not written
    } cases[] = {
        {"lock minus", app().optionsPopup.lockMinus, app().session.autoLockMinutes, 5, 4, lockFile, "App lock (min): 4\n"},
        {"lock minus stops at 1", app().optionsPopup.lockMinus, app().session.autoLockMinutes, 1, 1, lockFile, nullptr},
        {"lock plus", app().optionsPopup.lockPlus, app().session.autoLockMinutes, 5, 6, lockFile, "App lock (min): 6\n"},
        {"lock plus has no bound", app().optionsPopup.lockPlus, app().session.autoLockMinutes, 1000, 1001, lockFile,
         "App lock (min): 1001\n"},
        {"lock plus stops at the int's end", app().optionsPopup.lockPlus, app().session.autoLockMinutes, INT_MAX, INT_MAX, lockFile,
         nullptr},
        {"clipboard minus", app().optionsPopup.clipboardMinus, app().clipboardEraseSeconds, 10, 9, clipboardFile,
         "Clipboard erase time (sec): 9\n"},
        {"clipboard minus stops at 1", app().optionsPopup.clipboardMinus, app().clipboardEraseSeconds, 1, 1, clipboardFile,
         nullptr},
        {"clipboard plus", app().optionsPopup.clipboardPlus, app().clipboardEraseSeconds, 120, 121, clipboardFile,
         "Clipboard erase time (sec): 121\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Removes what an earlier case wrote, so a file found afterwards comes from this click.
        // This is also how the cases at a bound show that no write took place.
        fs::remove(c.file);
        c.value = c.before;
        // Longer than the 0.3 s between two steps of a held arrow, so the previous case's step
        // cannot hold this click back.
        h.advance(sf::seconds(0.5f));
        h.clickAt(FrameHarness::centreOf(c.arrow));
        EXPECT_EQ(c.value, c.after);
        if (c.content != nullptr) {
            EXPECT_EQ(readFile(c.file), Paths::asTextFile(c.content));
        } else {
            EXPECT_FALSE(fs::exists(c.file));
        }
        // A name with a leading dot is taken for a temporary file that was not cleared away. The
        // cases that write nothing are checked too.
        for (const fs::directory_entry& entry : fs::directory_iterator(saves())) {
            EXPECT_NE(entry.path().filename().string()[0], '.') << "temporary file left: " << entry.path();
        }
    }
    EXPECT_EQ(app().optionsPopup.clipboardValue.getString().toAnsiString(), "121 sec");
}

// The check box turns soft wrap off and on, once per press, and each change is in its file: a
// vault started again in the same folder wraps as it was left.
TEST_F(OptionsTest, SoftWrapTogglesOncePerPressAndIsKeptForTheNextStart) {
    const fs::path wrapFile = saves() / "SoftWrapPreferences.txt";
    openPopup();
    ASSERT_TRUE(app().softWrap) << "on by default";
    // The point is copied while the popup is open, because a closed popup's box is parked
    // elsewhere. The copy also outlives the application that is destroyed below, so it serves for
    // the second one as well.
    const sf::Vector2f box = FrameHarness::centreOf(app().optionsPopup.wrapBox);
    h.moveTo(box);
    h.input.buttons.insert(sf::Mouse::Left);
    h.frames(20);  // held: one change
    h.input.buttons.clear();
    h.frames(1);
    EXPECT_FALSE(app().softWrap);
    EXPECT_EQ(app().optionsPopup.wrapValue.getString().toAnsiString(), "off");
    EXPECT_EQ(app().optionsPopup.wrapBox.getTextureRect(), app().style.pictures.frame(Picture::checkBox, SheetFrame::empty));
    EXPECT_EQ(readFile(wrapFile), Paths::asTextFile("Soft wrap (1 on, 0 off): 0\n"));
    EXPECT_EQ(app().status.message(), "Saved the soft wrap setting");

    h.app->shutdown();
    // The old application has to be gone before the new one is built. With the assignment alone,
    // the new one would be constructed while the old one still existed on the same folder.
    h.app.reset();
    h.app = std::make_unique<AppHarness>(h.services);
    EXPECT_FALSE(app().softWrap) << "read at start";
    // Opens the new vault directly, without a login. The setting was already checked above, so it
    // does not depend on the unlock.
    app().session.stage = VaultStage::unlocked;
    h.frames(2);
    openPopup();
    h.clickAt(box);
    EXPECT_TRUE(app().softWrap);
    EXPECT_EQ(readFile(wrapFile), Paths::asTextFile("Soft wrap (1 on, 0 off): 1\n"));
}

// The write runs on a helper the test holds: the value changes at once, changes made meanwhile are
// written after it (the latest only), and each outcome reaches the status line when it comes.
TEST_F(OptionsTest, WritesRunBesideTheFramesAndTheLatestValueIsWrittenLast) {
    const fs::path lockFile = saves() / "AFKTimerPreferences.txt";
    openPopup();
    app().session.autoLockMinutes = 5;
    GatedThreads gated;
    // The starter is a local object, so the system's has to be put back before the test ends; the
    // application outlives this function and would be left with a dangling pointer.
    app().services.threads = &gated;
    for (int i = 0; i < 3; ++i) {
        h.advance(sf::seconds(0.5f));
        h.clickAt(FrameHarness::centreOf(app().optionsPopup.lockPlus));
    }
    // Three clicks take 5 to 8 while the first write, begun at 6, is still held. One start so far
    // shows that 7 and 8 wait instead of each starting a write.
    EXPECT_EQ(app().session.autoLockMinutes, 8);
    EXPECT_EQ(app().optionsPopup.lockValue.getString().toAnsiString(), "8 min");
    EXPECT_EQ(gated.started, 1);
    EXPECT_TRUE(app().optionsPopup.writing());
    gated.open();
    // Two rounds because there are two writes. The first round finishes the held one, and its
    // frame starts the write of 8; the second round finishes that, and its frame brings the
    // outcome to the status line. The time limit makes a stuck write fail the test instead of
    // hanging it.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(app().optionsPopup.settleWrites(std::chrono::seconds(20)));
        h.frame();
    }
    EXPECT_EQ(gated.started, 2) << "the first write, then one for the latest value";
    EXPECT_FALSE(app().optionsPopup.writing());
    EXPECT_EQ(readFile(lockFile), Paths::asTextFile("App lock (min): 8\n"));
    EXPECT_EQ(app().status.message(), "Saved the auto-lock time");
    app().services.threads = &systemThreadStarter();
}

TEST_F(OptionsTest, HeldArrowStepsOncePerThreeTenthsOnTheSharedClock) {
    openPopup();
    h.advance(sf::seconds(0.5f));
    h.moveTo(FrameHarness::centreOf(app().optionsPopup.lockPlus));
    h.input.buttons.insert(sf::Mouse::Left);
    // Frames 0.1 s apart: steps at 0, 0.4 and 0.8 s (0.3 s itself is not more than 0.3 s).
    h.frames(1, sf::Time::Zero);
    h.frames(8, sf::seconds(0.1f));
    h.input.buttons.clear();
    h.frames(1);
    EXPECT_EQ(app().session.autoLockMinutes, 8);

}

TEST_F(OptionsTest, HeldArrowRepeatsOnlyWhileItsPressLastsOnItInTheFocusedWindow) {
    openPopup();
    const sf::Vector2f plus = FrameHarness::centreOf(app().optionsPopup.lockPlus);
    // A press that began beside the arrow and slid onto it changes nothing.
    const sf::Vector2f beside = h.pointOverNothing();
    h.moveTo(beside);
    h.input.buttons.insert(sf::Mouse::Left);
    h.frames(1);
    h.input.mouse = sf::Vector2i(plus);
    // 0.8 s would be enough for three steps if the press counted, so the unchanged 5 shows that a
    // press belongs to the place where it began.
    h.frames(8, sf::seconds(0.1f));
    h.input.buttons.clear();
    h.frames(1);
    EXPECT_EQ(app().session.autoLockMinutes, 5);

    // Held on it, then moved off: the steps stop.
    h.moveTo(plus);
    h.input.buttons.insert(sf::Mouse::Left);
    h.frames(5, sf::seconds(0.1f));  // at 0 and 0.4 s
    EXPECT_EQ(app().session.autoLockMinutes, 7);
    h.input.mouse = sf::Vector2i(beside);
    h.frames(8, sf::seconds(0.1f));
    EXPECT_EQ(app().session.autoLockMinutes, 7);

    // Back on it with the same press: it steps again. Focus lost: the press is over.
    h.input.mouse = sf::Vector2i(plus);
    // The last step is long past, so the first of these frames steps at once. The other three
    // reach only 0.3 s after it, which is not more than 0.3 s, so 7 becomes 8 and no further.
    h.frames(4, sf::seconds(0.1f));
    EXPECT_EQ(app().session.autoLockMinutes, 8);
    // A single frame without focus is enough to end the press. The button stays down after the
    // focus returns, yet 0.8 s over the arrow adds nothing.
    h.input.focused = false;
    h.frames(1, sf::seconds(0.1f));
    h.input.focused = true;
    h.frames(8, sf::seconds(0.1f));
    EXPECT_EQ(app().session.autoLockMinutes, 8);
    h.input.buttons.clear();
    h.frames(1);

    // A press while unfocused changes nothing.
    h.input.focused = false;
    h.clickAt(plus);
    h.input.focused = true;
    h.frames(1);
    EXPECT_EQ(app().session.autoLockMinutes, 8);
}

// Auto-lock: activity and idle limits (what every lock takes: SessionLockTest.cpp).
class AutoLockTest : public UnlockedVaultTest {
protected:
    void SetUp() override {
        // The pointer at rest long enough for the moved test to settle.
        h.frames(6, sf::seconds(0.3f));
        ASSERT_FALSE(app().session.pointerMoved);
        // The frames above used up idle time of their own, so the count starts afresh here, after
        // the pointer has settled.
        app().session.idleClock.restart();
    }
};

TEST_F(AutoLockTest, LocksOnTheFirstFrameAfterTheIdleMinutes) {
    const struct {
        std::int32_t minutes;
        sf::Time stillOpenAt;  // idle time of a frame that must not lock
    } cases[] = {
        {1, sf::seconds(60.f)},
        {2, sf::seconds(120.f)},
        {0, sf::Time::Zero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        // Undoes the previous case's lock directly, without a login.
        app().session.stage = VaultStage::unlocked;
        app().session.autoLockMinutes = c.minutes;
        app().session.idleClock.restart();
        h.advance(c.stillOpenAt);
        // frame() runs at the time the clock already shows, so the idle time is exactly the limit.
        // With 0 minutes it is zero, and the vault still stays open for this frame.
        h.frame();
        EXPECT_EQ(app().session.stage, VaultStage::unlocked) << "exactly the limit is not past it";
        h.advance(frameStep);
        h.frame();
        EXPECT_EQ(app().session.stage, VaultStage::locked);
    }
}

TEST_F(AutoLockTest, NegativeMinutesLockAtOnceAndHugeOnesNever) {
    app().session.autoLockMinutes = INT_MAX;
    // 400 days of idle time. INT_MAX minutes times 60 does not fit in 32 bits and would wrap to
    // -60 seconds, a limit that is passed at once.
    h.advance(sf::seconds(400.f * 24 * 3600));
    h.frame();
    EXPECT_EQ(app().session.stage, VaultStage::unlocked) << "the limit must not wrap round";

    app().session.autoLockMinutes = -1;
    app().session.idleClock.restart();
    // No time has gone by, but an idle time of zero is already more than a limit below zero.
    h.frame();
    EXPECT_EQ(app().session.stage, VaultStage::locked);
}

TEST_F(AutoLockTest, AHeldKeyOrAMovingPointerKeepsTheVaultOpen) {
    app().session.autoLockMinutes = 1;
    // A key held down: pressed once, never released.
    h.advance(frameStep);
    h.frame({FrameHarness::keyEvent(sf::Keyboard::A)});
    // Three minutes against a limit of one, with no further key event. Only remembering that the
    // key is still down keeps the vault open.
    for (int i = 0; i < 18; ++i) h.frames(1, sf::seconds(10.f));
    EXPECT_EQ(app().session.stage, VaultStage::unlocked);
    h.advance(frameStep);
    h.frame({FrameHarness::keyEvent(sf::Keyboard::A, false)});
    // The release counts as activity and starts the minute again: exactly 60 s later the vault is
    // open, and one second more locks it.
    h.frames(1, sf::seconds(60.f));
    EXPECT_EQ(app().session.stage, VaultStage::unlocked);
    h.frames(1, sf::seconds(1.f));
    EXPECT_EQ(app().session.stage, VaultStage::locked);

    // The pointer nudged every 20 s, with a few ordinary frames after each nudge.
    app().session.stage = VaultStage::unlocked;
    app().session.idleClock.restart();
    for (int i = 0; i < 9; ++i) {
        h.advance(sf::seconds(20.f));
        // The offset alternates between 0 and 1 pixel, so the pointer differs from its last place
        // by a single pixel each time. Nine nudges cover 180 s, three times the limit.
        h.moveTo(h.pointOverNothing() + sf::Vector2f(static_cast<float>(i % 2), 0.f));
        h.frames(3, frameStep);
    }
    EXPECT_EQ(app().session.stage, VaultStage::unlocked);
    // At rest, it locks once a minute has passed without movement.
    h.frames(200, sf::seconds(0.5f));
    EXPECT_EQ(app().session.stage, VaultStage::locked);
}

TEST_F(AutoLockTest, BehindOtherWindowsNothingTheUserDoesElsewhereKeepsItOpen) {
    app().session.autoLockMinutes = 1;
    h.input.focused = false;
    // Pointer moved once away (over another program), then moved about there; keys typed into
    // the other program reach this window's event queue only as focus-less events.
    const sf::Vector2f away = h.pointOverNothing();
    h.moveTo(away);
    // The loop takes about 50 s, still under the minute. The 15 s after it pass the limit only if
    // none of this movement and typing restarted the idle clock; otherwise the vault would still
    // be open at the end.
    for (int i = 0; i < 5; ++i) {
        h.advance(sf::seconds(10.f));
        h.moveTo(away + sf::Vector2f(static_cast<float>(i + 1), 0.f));
        h.frame({FrameHarness::keyEvent(sf::Keyboard::A)});
        h.frames(3, frameStep);
    }
    EXPECT_EQ(app().session.stage, VaultStage::unlocked);
    h.frames(30, sf::seconds(0.5f));
    EXPECT_EQ(app().session.stage, VaultStage::locked) << "an unattended vault locks after its minutes, focused or not";
}

TEST(Preferences, AreReadAtStartUpAfterTheStage) {
    // Has to exist before the harness, because the text looked for at the end is printed while the
    // application starts.
    StreamCapture out(std::cout);
    // The function fills the sandbox before the application is built, so the files are there for
    // its first read.
    FrameHarness h([](const fs::path& root) {
        writeFile(root / "src/Saves/loginInfo.txt", std::string(96, 'A'));  // an old-form record, by its shape
        writeFile(root / "src/Saves/saveStage.txt", "Stage: 1\n");
        writeFile(root / "src/Saves/AFKTimerPreferences.txt", "App lock (min): 7\n");
        writeFile(root / "src/Saves/ClipboardTimePreferences.txt", "Clipboard erase time (sec): 25\n");
    });
    EXPECT_EQ(h.app->session.stage, VaultStage::locked);
    EXPECT_EQ(h.app->session.autoLockMinutes, 7);
    EXPECT_EQ(h.app->clipboardEraseSeconds, 25);
    // Both lines are searched for as one text, so they must be printed next to each other and in
    // this order.
    EXPECT_NE(out.text().find("App lock (min): 7\nClipboard erase time (sec): 25\n"), std::string::npos);
}

}  // namespace
