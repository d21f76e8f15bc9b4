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
const sf::Time idleGap = FramePacer::idleInterval;

DirectoryItem file(std::string name) { return {std::move(name), ItemKind::File}; }

// The vault run by its own loop, as the program runs it: waits and window events come from a
// scripted host, time is manual, and frames cost no processor time unless a test says so.
// Public: the tables' steps reach it through a reference.
class FramePacingTest : public UnlockedVaultTest {
public:
    using UnlockedVaultTest::app;
    using UnlockedVaultTest::h;

    void SetUp() override {
        h.frames(1);  // lays the screens out, for the resting point
        app().options.loopHost = &host;
        app().options.limitFrameRate = true;
        h.input.mouse = h.pixelOverNothing();  // resting over nothing
    }

    // Runs the loop for a span of time; the start of every frame that began within it. each runs
    // after every frame.
    std::vector<sf::Time> run(sf::Time span, const std::function<void()>& each = {}) {
        std::vector<sf::Time> starts;
        const sf::Time end = h.time.now() + span;
        while (h.time.now() < end) {
            tellInputChanges();
            app().loopStep();
            if (h.time.now() < end) starts.push_back(h.time.now());
            if (each) each();
        }
        return starts;
    }
    // Runs until the condition holds after a frame (at most a span); when that frame began.
    sf::Time runUntil(const std::function<bool()>& done, sf::Time most) {
        const sf::Time end = h.time.now() + most;
        while (h.time.now() < end) {
            tellInputChanges();
            app().loopStep();
            if (done()) return h.time.now();
        }
        ADD_FAILURE() << "the condition did not come true";
        return h.time.now();
    }
    // What the test changed in the scripted input reaches the window's queue now, as the display
    // server would send it.
    void tellInputChanges() {
        for (const sf::Event& e : h.inputChanges()) host.arriveAt(h.time.now(), e);
    }
    // Long enough without input for the low rate.
    void settle() { run(sf::seconds(3.f)); }

    static sf::Time shortestGap(const std::vector<sf::Time>& starts) {
        sf::Time least = FramePacer::never;
        for (std::size_t i = 1; i < starts.size(); ++i) least = std::min(least, starts[i] - starts[i - 1]);
        return least;
    }
    static sf::Time longestGap(const std::vector<sf::Time>& starts) {
        sf::Time most;
        for (std::size_t i = 1; i < starts.size(); ++i) most = std::max(most, starts[i] - starts[i - 1]);
        return most;
    }
    // Where the loop first left the full rate: the start of the first frame followed by a gap
    // longer than two frames of it.
    static sf::Time slowedAt(const std::vector<sf::Time>& starts) {
        for (std::size_t i = 1; i < starts.size(); ++i) {
            if (starts[i] - starts[i - 1] > tick + tick) return starts[i - 1];
        }
        return FramePacer::never;
    }

    ScriptedLoopHost host{h.time};
};

TEST_F(FramePacingTest, LeftAloneTheLoopRunsAtTheLowRateOfItsState) {
    const struct {
        const char* label;
        VaultStage stage;
        bool focused;
        sf::Time frameCost, gap;
    } states[] = {
        {"set-up", VaultStage::setUp, true, {}, idleGap},
        {"locked", VaultStage::locked, true, {}, idleGap},
        {"unlocked", VaultStage::unlocked, true, {}, idleGap},
        {"unfocused", VaultStage::unlocked, false, {}, FramePacer::unfocusedInterval},
        // Frames of 12 ms run 0.4 s apart: 3 % of a processor.
        {"unlocked, dear frames", VaultStage::unlocked, true, sf::milliseconds(12), sf::milliseconds(400)},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.label);
        app().session.stage = state.stage;
        h.input.focused = state.focused;
        host.perRead = state.frameCost;
        settle();
        run(sf::seconds(5.f));  // the loop goes by the cost of the last few frames
        const std::vector<sf::Time> starts = run(sf::seconds(2.f));
        // At most 10 frames a second (4 unfocused), and no fewer: the low rate keeps running.
        EXPECT_NEAR(shortestGap(starts).asSeconds(), state.gap.asSeconds(), state.gap.asSeconds() / 100);
        EXPECT_NEAR(longestGap(starts).asSeconds(), state.gap.asSeconds(), state.gap.asSeconds() / 100);
    }
}

TEST_F(FramePacingTest, InputKeepsTheFullRateUntilASecondAfterItEnds) {
    using Step = std::function<void(FramePacingTest&)>;
    const struct {
        const char* label;
        Step start, eachFrame, stop;
        sf::Time lastInput;  // after the start, for input that ends by itself
    } inputs[] = {
        {"pointer moving", {},
         [](FramePacingTest& t) {
             const sf::Vector2i rest = t.h.pixelOverNothing();
             t.h.input.mouse.x = t.h.input.mouse.x == rest.x ? rest.x + 1 : rest.x;
         },
         {}, {}},
        {"left button held", [](FramePacingTest& t) { t.h.input.buttons.insert(sf::Mouse::Left); }, {},
         [](FramePacingTest& t) { t.h.input.buttons.clear(); }, {}},
        {"right button held", [](FramePacingTest& t) { t.h.input.buttons.insert(sf::Mouse::Right); }, {},
         [](FramePacingTest& t) { t.h.input.buttons.clear(); }, {}},
        {"key held",
         [](FramePacingTest& t) { t.host.arriveAt(t.h.time.now(), FrameHarness::keyEvent(Key::LShift, true)); }, {},
         [](FramePacingTest& t) { t.host.arriveAt(t.h.time.now(), FrameHarness::keyEvent(Key::LShift, false)); },
         {}},
        {"window events, 0.5 s apart",
         [](FramePacingTest& t) {
             const sf::Vector2i rest = t.h.pixelOverNothing();
             for (int i = 0; i < 4; ++i) {
                 t.host.arriveAt(t.h.time.now() + sf::milliseconds(500 * i), FrameHarness::mouseMoveEvent(rest.x, rest.y));
             }
         },
         {}, {}, sf::seconds(1.5f)},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.label);
        settle();
        const sf::Time began = h.time.now();
        if (input.start) input.start(*this);
        const std::vector<sf::Time> during = run(sf::seconds(2.f), [&] {
            if (input.eachFrame) input.eachFrame(*this);
        });
        // From the first frame that saw it (input without an event waits for the next low-rate
        // frame; the display server sends one with every real press and move).
        ASSERT_GE(during.size(), 2u);
        EXPECT_EQ(longestGap({during.begin() + 1, during.end()}), tick);
        EXPECT_GE(during.size(), 259u);  // 144 a second, after at most two low-rate frames
        // The pointer stops, the button or key is let go, the events stop coming: a second later
        // the loop slows down (a frame or two later, by where the input fell between frames).
        const sf::Time lastInput = input.lastInput != sf::Time::Zero ? began + input.lastInput : h.time.now();
        if (input.stop) input.stop(*this);
        const sf::Time slowed = slowedAt(run(sf::seconds(1.5f)));
        EXPECT_GE(slowed - lastInput, FramePacer::idleAfter - tick);
        EXPECT_LE(slowed - lastInput, FramePacer::idleAfter + tick + tick);
        h.input.mouse = h.pixelOverNothing();
    }
}

TEST_F(FramePacingTest, AnimationsKeepTheFullRateWhileTheyRun) {
    h.directories.folders["/many/"] = {};
    for (int i = 0; i < 30; ++i) h.directories.folders["/many/"].push_back(file("note " + std::to_string(i) + ".txt"));
    const struct {
        const char* label;
        std::function<void(FramePacingTest&)> start;
        sf::Time least, most;  // how long it runs
    } animations[] = {
        // The usage bars of a new drive panel grow for a second.
        {"drive bars",
         [](FramePacingTest& t) {
             rescanDrives(t.app().drivePanel, t.app().driveTiles, t.app().frame().time(), t.h.sharedDrives,
                          t.app().driveSizeProbes);
         },
         sf::seconds(1.f), sf::seconds(1.f) + tick},
        // Rows of a new listing appear 50 ms apart; about eight fit the list.
        {"rows appearing",
         [](FramePacingTest& t) {
             t.app().browser.pathText = "/many/";
             t.app().browser.pathChanged = true;
             // Read on the helper thread; the loop's next frame shows the rows.
             t.h.frame();
         },
         sf::milliseconds(300), sf::milliseconds(600)},
        // The pointer rests on an icon whose tool tip is still waiting.
        {"tool-tip delay",
         [](FramePacingTest& t) { t.app().fileMenu.toolTipClock.restart(); }, sf::milliseconds(600),
         sf::milliseconds(600) + tick},
    };
    for (const auto& animation : animations) {
        SCOPED_TRACE(animation.label);
        if (animation.label == std::string("tool-tip delay")) {
            h.input.mouse = sf::Vector2i(FrameHarness::centreOf(app().fileMenu.icons[FileMenu::optionsIcon]));
        }
        settle();
        const sf::Time started = h.time.now();
        animation.start(*this);
        const sf::Time slowed = slowedAt(run(sf::seconds(3.f)));
        EXPECT_GE(slowed - started, animation.least + FramePacer::idleAfter - tick);
        EXPECT_LE(slowed - started, animation.most + FramePacer::idleAfter + tick);
        h.input.mouse = h.pixelOverNothing();
    }
}

TEST_F(FramePacingTest, ATypedKeyAfterARestIsHandledAtOnceAndNotLost) {
    ASSERT_TRUE(app().document.editorBuffer.assign("note"));
    app().document.docTitle = "note.txt";
    app().content.editorOpen = true;
    h.frames(2);
    h.clickAt(h.editorTextPoint());  // into the text field, below the text: the cursor goes to its end
    h.input.mouse = h.pixelOverNothing();
    run(sf::seconds(5.f));

    const sf::Time typedAt = h.time.now() + sf::milliseconds(37);
    host.arriveAt(typedAt, FrameHarness::keyEvent(Key::X, true));
    host.arriveAt(typedAt, FrameHarness::textEvent('x'));
    host.arriveAt(typedAt + sf::milliseconds(60), FrameHarness::keyEvent(Key::X, false));
    const std::vector<sf::Time> starts = run(sf::milliseconds(300));
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.front(), typedAt);
    EXPECT_EQ(app().document.editorBuffer.text(), "notex");
    EXPECT_EQ(longestGap(starts), tick);
}

TEST_F(FramePacingTest, ClocksKeepWallClockTimeAtTheLowRate) {
    for (const bool focused : {true, false}) {
        SCOPED_TRACE(focused ? "focused" : "unfocused");
        h.input.focused = focused;
        app().session.stage = VaultStage::unlocked;

        // The auto-lock fires once its minute is over, not at the next low-rate frame.
        app().session.autoLockMinutes = 1;
        app().session.idleClock.restart();
        settle();
        const sf::Time lockDue = h.time.now() + sf::seconds(60.f) - app().session.idleClock.getElapsedTime();
        const sf::Time lockedAt = runUntil([this] { return app().session.stage == VaultStage::locked; }, sf::seconds(70.f));
        EXPECT_GT(lockedAt, lockDue);
        EXPECT_LE(lockedAt - lockDue, sf::milliseconds(100));

        // The copied password is erased on time, and the countdown drops each second on time.
        app().session.stage = VaultStage::unlocked;
        app().session.idleClock.restart();
        app().clipboardEraseSeconds = 3;
        h.clipboard.contents = "copied";
        app().generatorPanel.copyPending = true;
        app().clipboardClock.restart();
        const sf::Time copiedAt = h.time.now();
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
        h.clipboard.calls.clear();
    }
}

// The low rate also bounds what idle frames cost: dear frames run less often, down to one a
// second, so a software renderer filling the window keeps an idle vault near 3 % of a core.
TEST(FramePacerTest, IdleFramesSpendABoundedShareOfAProcessor) {
    const struct {
        sf::Time cost;
        bool focused;
        sf::Time interval;
    } cases[] = {
        {sf::milliseconds(1), true, FramePacer::idleInterval},
        {sf::milliseconds(1), false, FramePacer::unfocusedInterval},
        {sf::milliseconds(12), true, sf::milliseconds(400)},
        {sf::milliseconds(12), false, sf::milliseconds(400)},
        {sf::milliseconds(60), true, FramePacer::longestIdleInterval},
    };
    for (const auto& c : cases) {
        FramePacer pacer;
        FramePacer::FrameFacts frame;
        frame.cost = c.cost;
        frame.focused = c.focused;
        frame.nextClockChange = FramePacer::never;
        frame.input = true;
        pacer.afterFrame(frame);
        frame.input = false;
        // At the full rate cost changes nothing: frames keep to the grid.
        frame.start = sf::milliseconds(500);
        EXPECT_EQ(pacer.afterFrame(frame), sf::milliseconds(500));
        EXPECT_FALSE(pacer.idle());
        frame.start = sf::seconds(2.f);
        const sf::Time due = pacer.afterFrame(frame);
        EXPECT_TRUE(pacer.idle());
        EXPECT_NEAR((due - frame.start).asSeconds(), c.interval.asSeconds(), 1e-3) << c.cost.asMilliseconds();
        // A clock due earlier wins; one already passed does not.
        frame.start = sf::seconds(3.f);
        frame.nextClockChange = sf::seconds(3.05f);
        EXPECT_EQ(pacer.afterFrame(frame), sf::seconds(3.05f));
        frame.nextClockChange = frame.start;
        EXPECT_GT(pacer.afterFrame(frame), frame.start);
        frame.nextClockChange = FramePacer::never;
        // Input while waiting: the next frame is due at once, or a full-rate frame after the last.
        EXPECT_EQ(pacer.inputArrived(sf::seconds(3.001f)), sf::seconds(3.f) + FramePacer::fullRateInterval);
        EXPECT_EQ(pacer.inputArrived(sf::seconds(3.2f)), sf::seconds(3.f) + FramePacer::fullRateInterval);
    }
}

}  // namespace
