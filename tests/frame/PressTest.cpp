/*
 * Runs five opening controls through one table, where each row pairs a function finding the
 * control's centre with one returning the flag it sets. The rows share one unlocked vault, so each
 * must end with its flag false and the button up. For each row the button is held, clicked anew,
 * then clicked without focus.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/TestSupport.h"
#include "support/UnlockedVaultTest.h"

namespace {

// The actions that open something, each held over several frames with what it opened closed
// again in every frame: a press opens once, a new press again, an unfocused one never.
class PressTest : public UnlockedVaultTest {
protected:
    PressTest() : UnlockedVaultTest("Press-test-key16") {}
    void SetUp() override {
        app().browser.pathText = "/";
        h.directories.folders["/"] = {};
        h.frames(3);
    }
};

TEST_F(PressTest, EachOpeningActsOncePerPressAndNeverUnfocused) {
    struct Row {
        const char* name;
        std::function<sf::Vector2f(AppHarness&)> point;
        // A reference, because the test clears the flag as well as reading it.
        std::function<bool&(AppHarness&)> opened;
    };
    const auto icon = [](int which) {
        return [which](AppHarness& a) { return FrameHarness::centreOf(a.fileMenu.icons[which]); };
    };
    const Row rows[] = {
        {"new-file icon", icon(FileMenu::newFileIcon), [](AppHarness& a) -> bool& { return a.fileMenu.newFileFormOpen; }},
        {"options icon", icon(FileMenu::optionsIcon), [](AppHarness& a) -> bool& { return a.content.optionsOpen; }},
        {"export icon", icon(FileMenu::exportIcon), [](AppHarness& a) -> bool& { return a.content.exportOpen; }},
        {"generator entry", [](AppHarness& a) { return FrameHarness::centreOf(a.generatorPanel.entry.toolHighlight); },
         [](AppHarness& a) -> bool& { return a.content.generatorOpen; }},
        {"donate entry", [](AppHarness& a) { return FrameHarness::centreOf(a.donatePanel.entry.toolHighlight); },
         [](AppHarness& a) -> bool& { return a.content.donateOpen; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        h.frames(2);
        const sf::Vector2f at = row.point(app());
        h.moveTo(at);
        h.input.buttons.insert(sf::Mouse::Left);
        int opened = 0;
        // Twenty frames of 0.1 s make the two seconds. Clearing the flag each time tells one
        // opening from many: left set, it would count 20 after a single opening.
        for (int i = 0; i < 20; ++i) {
            h.frames(1, sf::seconds(0.1f));
            if (row.opened(app())) ++opened;
            row.opened(app()) = false;
        }
        EXPECT_EQ(opened, 1) << "a press held for two seconds";
        // The frame with the button up ends the hold, so the click below is a new press.
        h.input.buttons.clear();
        h.frames(1);

        h.clickAt(at);
        EXPECT_TRUE(row.opened(app())) << "a second press";
        row.opened(app()) = false;

        h.input.focused = false;
        h.clickAt(at);
        h.input.focused = true;
        // Focus is back for this frame, so a press kept from the unfocused click would show here
        // too.
        h.frames(1);
        EXPECT_FALSE(row.opened(app())) << "a press while unfocused";
    }
}

}  // namespace
