#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/FramePacing.h"
#include "support/TestSupport.h"
#include "support/UnlockedVaultTest.h"

namespace {

using Key = sf::Keyboard::Key;
const sf::Time tick = FramePacer::fullRateInterval;
const sf::Time never = FramePacer::never;

DirectoryItem file(std::string name) { return {std::move(name), ItemKind::File}; }

sf::Event plainEvent(sf::Event::EventType type) {
    sf::Event e{};
    e.type = type;
    return e;
}

// The decision alone: what the next frame is due at after a frame that saw this.
TEST(FramePacerTest, TheNextFrameFollowsOnlyAChangeOrADeadline) {
    const sf::Time start = sf::seconds(10.f);
    const struct {
        const char* label;
        bool settling, held, animating;
        sf::Time clock;
        sf::Time due;
    } cases[] = {
        {"nothing moves, no clock", false, false, false, never, never},
        {"nothing moves, a clock later", false, false, false, start + sf::seconds(30.f), start + sf::seconds(30.f)},
        // The frame saw a deadline at or before its start.
        {"nothing moves, the clock passed", false, false, false, start, never},
        {"a press to settle", true, false, false, never, start + tick},
        {"a button held", false, true, false, start + sf::seconds(30.f), start + tick},
        {"an animation", false, false, true, never, start + tick},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FramePacer pacer;
        EXPECT_EQ(pacer.due(), sf::Time::Zero) << "the first frame is due at once";
        EXPECT_EQ(pacer.arrived(start), sf::Time::Zero);
        FramePacer::FrameFacts frame;
        frame.start = start;
        frame.settling = c.settling;
        frame.held = c.held;
        frame.animating = c.animating;
        frame.nextClockChange = c.clock;
        EXPECT_EQ(pacer.afterFrame(frame), c.due);
        EXPECT_EQ(pacer.running(), c.due == start + tick);
        // Something arriving while the loop waits: due at once, but not before the full rate allows.
        EXPECT_EQ(pacer.arrived(start + tick / sf::Int64{2}), std::min(c.due, start + tick));
        EXPECT_EQ(pacer.arrived(start + sf::seconds(1.f)), std::min(c.due, start + tick));
        // Unlimited, a frame that runs on follows at once.
        pacer.setLimited(false);
        frame.start = start + sf::seconds(2.f);
        EXPECT_EQ(pacer.afterFrame(frame), c.due == start + tick ? frame.start : c.due == start ? never : c.due);
    }
}

TEST(FramePacerTest, FullRateFramesKeepToTheirGrid) {
    FramePacer pacer;
    FramePacer::FrameFacts frame;
    frame.animating = true;
    frame.start = sf::seconds(1.f);
    EXPECT_EQ(pacer.afterFrame(frame), sf::seconds(1.f) + tick);
    // Woken a little late: the grid stays where it was, so the overshoot does not add up.
    frame.start = sf::seconds(1.f) + tick + sf::microseconds(300);
    EXPECT_EQ(pacer.afterFrame(frame), sf::seconds(1.f) + tick + tick);
    // Far behind: the grid moves to the late frame instead of a burst catching up.
    frame.start = sf::seconds(2.f);
    EXPECT_EQ(pacer.afterFrame(frame), sf::seconds(2.f) + tick);
}

// The vault run by its own loop, as the program runs it: waits and window events come from a
// scripted host and time is manual. Public: the tables' steps reach it through a reference.
class FramePacingTest : public UnlockedVaultTest {
public:
    using UnlockedVaultTest::app;
    using UnlockedVaultTest::h;

    void SetUp() override {
        h.frames(1);  // lays the screens out, for the resting point
        app().options.loopHost = &host;
        app().options.limitFrameRate = true;
        h.input.mouse = h.pixelOverNothing();  // resting over nothing
        app().session.autoLockMinutes = 10;
        app().session.idleClock.restart();
    }

    // Runs the loop for a span of time; the start of every frame that began within it. each runs
    // after every frame.
    std::vector<sf::Time> run(sf::Time span, const std::function<void()>& each = {}) {
        std::vector<sf::Time> starts;
        const sf::Time end = h.time.now() + span;
        host.horizon = end;
        while (h.time.now() < end) {
            tellInputChanges();
            if (!app().loopStep()) break;
            starts.push_back(h.time.now());
            if (each) each();
        }
        host.horizon = never;
        return starts;
    }
    // Runs until the condition holds after a frame (at most a span); when that frame began.
    sf::Time runUntil(const std::function<bool()>& done, sf::Time most) {
        const sf::Time end = h.time.now() + most;
        host.horizon = end;
        while (h.time.now() < end && (tellInputChanges(), app().loopStep())) {
            if (done()) {
                host.horizon = never;
                return h.time.now();
            }
        }
        host.horizon = never;
        ADD_FAILURE() << "the condition did not come true";
        return h.time.now();
    }
    // What the test changed in the scripted input reaches the window's queue now, as the display
    // server would send it.
    // Only what the script changed: a state the window's own events moved on is not undone.
    void tellInputChanges() {
        const bool changed = h.input.keys != told.keys || h.input.buttons != told.buttons ||
                             h.input.mouse != told.mouse || h.input.focused != told.focused;
        told = h.input;
        if (!changed) return;
        for (const sf::Event& e : h.inputChanges()) host.arriveAt(h.time.now(), e);
    }
    ScriptedInput told;
    // Long enough for what moves after the last step to stop.
    void settle() { run(sf::seconds(3.f)); }

    void openEditor(bool steadyCaret) {
        ASSERT_TRUE(app().document.editorBuffer.assign("note"));
        app().document.docTitle = "note.txt";
        app().content.editorOpen = true;
        app().steadyCaret = steadyCaret;
        h.frames(2);
        h.clickAt(h.editorTextPoint());  // into the text field, below the text: the cursor goes to its end
        h.input.mouse = h.pixelOverNothing();
        ASSERT_TRUE(app().editorPanel.editor.focused());
        // Done outside the loop: a frame of the loop's own follows, as after the click.
        host.redrawAt(h.time.now());
    }

    static sf::Time shortestGap(const std::vector<sf::Time>& starts) {
        sf::Time least = never;
        for (std::size_t i = 1; i < starts.size(); ++i) least = std::min(least, starts[i] - starts[i - 1]);
        return least;
    }
    static sf::Time longestGap(const std::vector<sf::Time>& starts) {
        sf::Time most;
        for (std::size_t i = 1; i < starts.size(); ++i) most = std::max(most, starts[i] - starts[i - 1]);
        return most;
    }

    ScriptedLoopHost host{h.time};
};

TEST_F(FramePacingTest, AnIdleMinuteDrawsNothingButTheCaretsBlink) {
    const struct {
        const char* label;
        VaultStage stage;
        bool focused;
        bool editor, steadyCaret;
        bool blinks;
    } states[] = {
        {"set-up", VaultStage::setUp, true, false, false, false},
        {"locked", VaultStage::locked, true, false, false, false},
        {"locked, unfocused", VaultStage::locked, false, false, false, false},
        {"unlocked", VaultStage::unlocked, true, false, false, false},
        {"unlocked, unfocused", VaultStage::unlocked, false, false, false, false},
        // The caret shows and hides every half second, two frames a second and no more, until
        // ten seconds after the click that put it there.
        {"editing", VaultStage::unlocked, true, true, false, true},
        {"editing, steady caret", VaultStage::unlocked, true, true, true, false},
        {"editing, unfocused", VaultStage::unlocked, false, true, false, false},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.label);
        if (state.editor) openEditor(state.steadyCaret);
        const sf::Time clicked = h.time.now();
        if (!state.editor) app().content.editorOpen = false;
        app().session.stage = state.stage;
        h.input.focused = state.focused;
        app().session.idleClock.restart();
        host.redrawAt(h.time.now());
        settle();
        const int waitsBefore = host.waits;
        const std::vector<sf::Time> starts = run(sf::seconds(60.f));
        if (state.blinks) {
            // Settling took 3 of its 10 seconds.
            ASSERT_GE(starts.size(), 12u);
            EXPECT_EQ(shortestGap(starts), CaretBlink::phase);
            EXPECT_EQ(longestGap(starts), CaretBlink::phase);
            EXPECT_LE(starts.back() - clicked, CaretBlink::blinksFor);
            EXPECT_TRUE(app().editorPanel.editor.caretBlink().visible(h.time.now())) << "it ends shown";
        } else {
            EXPECT_EQ(starts.size(), 0u);
        }
        // The loop slept between them: one wait per frame, and one that ran into the minute's end.
        EXPECT_EQ(host.waits - waitsBefore, static_cast<int>(starts.size()) + 1);
        app().session.stage = VaultStage::unlocked;
        h.input.focused = true;
    }
}

TEST_F(FramePacingTest, EachKindOfEventDrawsAtOnceAndThenTheLoopSleeps) {
    const sf::Vector2i rest = h.pixelOverNothing();
    sf::Event resized = plainEvent(sf::Event::Resized);
    resized.size.width = 1480;
    resized.size.height = 815;
    const struct {
        const char* label;
        std::vector<sf::Event> events;  // none: a redraw (an uncovering, a helper's wake)
        std::size_t frames;             // one, and one more where ImGui lays out what it opened
    } kinds[] = {
        {"key pressed", {FrameHarness::keyEvent(Key::LShift, true)}, 1},
        {"key released", {FrameHarness::keyEvent(Key::LShift, false)}, 1},
        {"text", {FrameHarness::textEvent('x')}, 1},
        {"button pressed and released",
         {FrameHarness::buttonEvent(sf::Mouse::Left, true, rest), FrameHarness::buttonEvent(sf::Mouse::Left, false, rest)},
         2},
        {"wheel", {FrameHarness::wheelEvent(-1.f, rest.x, rest.y)}, 2},
        {"pointer moved", {FrameHarness::mouseMoveEvent(rest.x + 3, rest.y)}, 2},
        {"focus lost", {plainEvent(sf::Event::LostFocus)}, 2},
        {"focus gained", {plainEvent(sf::Event::GainedFocus)}, 2},
        {"resized", {resized}, 2},
        {"uncovered or woken", {}, 1},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.label);
        settle();
        const sf::Time at = h.time.now() + sf::milliseconds(237);
        for (const sf::Event& e : kind.events) host.arriveAt(at, e);
        if (kind.events.empty()) host.redrawAt(at);
        const std::vector<sf::Time> starts = run(sf::seconds(2.f));
        ASSERT_EQ(starts.size(), kind.frames);
        EXPECT_EQ(starts.front(), at);
        if (kind.frames == 2) {
            EXPECT_EQ(starts.back(), at + tick);
        }
    }
}

TEST_F(FramePacingTest, AKeystrokeDrawsItsFramesAndTheCaretsNotABurst) {
    for (const bool steady : {true, false}) {
        SCOPED_TRACE(steady ? "steady caret" : "blinking caret");
        openEditor(steady);
        settle();
        const sf::Time typedAt = h.time.now() + sf::milliseconds(137);
        host.arriveAt(typedAt, FrameHarness::keyEvent(Key::X, true));
        host.arriveAt(typedAt, FrameHarness::textEvent('x'));
        host.arriveAt(typedAt + sf::milliseconds(60), FrameHarness::keyEvent(Key::X, false));
        const std::vector<sf::Time> starts = run(sf::milliseconds(1200));
        EXPECT_EQ(app().document.editorBuffer.text(), "notex");
        // The press with its text, the release; blinking, the caret shown at the key hides half a
        // second later and shows again a second later.
        std::vector<sf::Time> expected = {typedAt, typedAt + sf::milliseconds(60)};
        if (!steady) {
            expected.push_back(typedAt + CaretBlink::phase);
            expected.push_back(typedAt + CaretBlink::phase + CaretBlink::phase);
        }
        EXPECT_EQ(starts, expected);
        h.input.mouse = h.pixelOverNothing();
    }
}

TEST_F(FramePacingTest, TheCaretBlinksOnlyWhileItHasTheTyping) {
    openEditor(false);
    settle();
    TextEditor& editor = app().editorPanel.editor;
    // Shown, hidden, shown ... at each of the blink's frames.
    std::vector<bool> shown;
    run(sf::seconds(2.f), [&] { shown.push_back(editor.caretBlink().visible(h.time.now())); });
    ASSERT_EQ(shown.size(), 4u);
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_NE(shown[i], shown[i - 1]);
    // The typing taken away (a click outside the text): the frame that follows, and no more.
    editor.setFocus(false);
    host.redrawAt(h.time.now());
    EXPECT_EQ(run(sf::seconds(10.f)).size(), 1u);
}

TEST_F(FramePacingTest, AHeldButtonAndAnimationsKeepTheFullRateOnlyWhileTheyLast) {
    h.directories.folders["/many/"] = {};
    for (int i = 0; i < 30; ++i) h.directories.folders["/many/"].push_back(file("note " + std::to_string(i) + ".txt"));
    const struct {
        const char* label;
        std::function<void(FramePacingTest&)> start;
        sf::Time least, most;  // from the start to the last frame at the full rate
    } movers[] = {
        // Held half a second; its release settles one frame after.
        {"left button held",
         [](FramePacingTest& t) {
             const sf::Vector2i rest = t.h.pixelOverNothing();
             t.host.arriveAt(t.h.time.now(), FrameHarness::buttonEvent(sf::Mouse::Left, true, rest));
             t.host.arriveAt(t.h.time.now() + sf::milliseconds(500), FrameHarness::buttonEvent(sf::Mouse::Left, false, rest));
         },
         sf::milliseconds(500), sf::milliseconds(500) + tick + tick},
        // The usage bars of a new drive panel grow for a second.
        {"drive bars",
         [](FramePacingTest& t) {
             rescanDrives(t.app().drivePanel, t.app().driveTiles, t.app().frame().time(), t.h.sharedDrives,
                          t.app().driveSizeProbes);
             t.host.redrawAt(t.h.time.now());
         },
         sf::seconds(1.f) - tick, sf::seconds(1.f) + tick},
        // Rows of a new listing appear 50 ms apart; about eight fit the list.
        {"rows appearing",
         [](FramePacingTest& t) {
             t.app().browser.pathText = "/many/";
             t.app().browser.pathChanged = true;
             // Read on the helper thread; the loop's next frame shows the rows.
             t.h.frame();
             t.host.redrawAt(t.h.time.now());
         },
         sf::milliseconds(300), sf::milliseconds(600)},
        // The pointer rests on an icon whose tool tip is still waiting.
        {"tool-tip delay",
         [](FramePacingTest& t) {
             t.app().fileMenu.toolTipClock.restart();
             t.host.redrawAt(t.h.time.now());
         },
         sf::milliseconds(600) - tick, sf::milliseconds(600) + tick},
    };
    for (const auto& mover : movers) {
        SCOPED_TRACE(mover.label);
        if (mover.label == std::string("tool-tip delay")) {
            h.input.mouse = sf::Vector2i(FrameHarness::centreOf(app().fileMenu.icons[FileMenu::optionsIcon]));
        }
        settle();
        const sf::Time started = h.time.now();
        mover.start(*this);
        const std::vector<sf::Time> starts = run(sf::seconds(3.f));
        ASSERT_GE(starts.size(), 2u);
        EXPECT_EQ(longestGap(starts), tick) << "a gap while it lasted";
        EXPECT_GE(starts.back() - started, mover.least);
        EXPECT_LE(starts.back() - started, mover.most);
        h.input.mouse = h.pixelOverNothing();
    }
}

TEST_F(FramePacingTest, ClocksKeepWallClockTimeWithoutIdleFrames) {
    for (const bool focused : {true, false}) {
        SCOPED_TRACE(focused ? "focused" : "unfocused");
        h.input.focused = focused;
        app().session.stage = VaultStage::unlocked;

        // The auto-lock fires once its minute is over, in the one frame run for it.
        app().session.autoLockMinutes = 1;
        app().session.idleClock.restart();
        host.redrawAt(h.time.now());  // set outside the loop: a frame of its own sees it
        settle();
        const sf::Time lockDue = h.time.now() + sf::seconds(60.f) - app().session.idleClock.getElapsedTime();
        const std::vector<sf::Time> toLock = run(sf::seconds(61.f));
        ASSERT_EQ(toLock.size(), 1u);
        EXPECT_GT(toLock.front(), lockDue);
        EXPECT_LE(toLock.front() - lockDue, FramePacer::clockMargin);
        EXPECT_EQ(app().session.stage, VaultStage::locked);

        // The copied password is erased on time, and the countdown drops each second on time.
        app().session.stage = VaultStage::unlocked;
        app().session.autoLockMinutes = 10;
        app().session.idleClock.restart();
        app().clipboardEraseSeconds = 3;
        h.clipboard.contents = "copied";
        app().generatorPanel.copyPending = true;
        app().clipboardClock.restart();
        const sf::Time copiedAt = h.time.now();
        // The copy's own frame, a moment later.
        host.redrawAt(copiedAt + sf::milliseconds(37));
        std::vector<std::pair<sf::Time, std::string>> shown;
        const sf::Time erasedAt = runUntil(
            [&] {
                const std::string value = app().generatorPanel.countdownValue.getString();
                if (shown.empty() || shown.back().second != value) shown.emplace_back(h.time.now(), value);
                return h.clipboard.count("clear") > 0;
            },
            sf::seconds(5.f));
        EXPECT_GT(erasedAt - copiedAt, sf::seconds(3.f));
        EXPECT_LE(erasedAt - copiedAt, sf::seconds(3.1f));
        EXPECT_EQ(h.clipboard.contents, "");
        if (focused) {
            // 2 from the first frame after the copy, then 1 and 0 as each second passes.
            ASSERT_EQ(shown.size(), 3u);
            EXPECT_EQ(shown[0].second, "2 sec");
            for (int k = 1; k <= 2; ++k) {
                EXPECT_EQ(shown[k].second, std::to_string(2 - k) + " sec");
                EXPECT_GT(shown[k].first - copiedAt, sf::seconds(static_cast<float>(k)));
                EXPECT_LE(shown[k].first - copiedAt, sf::seconds(k + 0.1f));
            }
        }
        // Erased, nothing is due any more.
        EXPECT_TRUE(run(sf::seconds(30.f)).empty());
        h.clipboard.calls.clear();
    }
}

}  // namespace

namespace {

// ImGui's clock follows the time between frames: two clicks a second apart, with no frames
// between them, are two clicks and not a double click (which would select the word).
TEST_F(FramePacingTest, ClicksFarApartInTimeAreNoDoubleClickWhateverTheFramesBetween) {
    openEditor(true);
    ASSERT_TRUE(app().document.editorBuffer.assign("hello world"));
    host.redrawAt(h.time.now());
    settle();
    const sf::Vector2f word = app().editorPanel.editor.pointOf(2) + sf::Vector2f(1.f, 5.f);
    const sf::Vector2i at(static_cast<int>(word.x), static_cast<int>(word.y));
    const struct {
        const char* label;
        sf::Time apart;
        bool selected;
    } pairs[] = {
        {"a second apart", sf::seconds(1.f), false},
        {"a tenth of a second apart", sf::milliseconds(100), true},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.label);
        const sf::Time first = h.time.now() + sf::milliseconds(400);
        for (const sf::Time click : {first, first + pair.apart}) {
            host.arriveAt(click, FrameHarness::mouseMoveEvent(at.x, at.y));
            host.arriveAt(click, FrameHarness::buttonEvent(sf::Mouse::Left, true, at));
            host.arriveAt(click + sf::milliseconds(30), FrameHarness::buttonEvent(sf::Mouse::Left, false, at));
        }
        h.input.mouse = at;
        run(pair.apart + sf::seconds(1.f));
        EXPECT_EQ(!app().editorPanel.editor.model().selection().empty(), pair.selected);
        // Away from the word, and a click elsewhere in time to start afresh.
        host.arriveAt(h.time.now() + sf::seconds(1.f), FrameHarness::buttonEvent(sf::Mouse::Left, true, at));
        host.arriveAt(h.time.now() + sf::seconds(1.f), FrameHarness::buttonEvent(sf::Mouse::Left, false, at));
        run(sf::seconds(3.f));
    }
}

}  // namespace
