// The spot tests rest the pointer on when it must be over nothing: on every screen and with
// every panel open, a click there leaves what the vault shows and does as it was.
#include <gtest/gtest.h>

#include <stdexcept>
#include <tuple>

#include "support/TestSupport.h"

namespace {

// What a stray click could change.
auto observable(AppHarness& app, const FrameHarness& h) {
    const ContentPanels& c = app.content;
    // make_tuple stores copies, so the result is a snapshot that stays put while the app moves on,
    // and two snapshots compare field by field. Shell calls enter by number: a single call more
    // makes the tuples differ.
    return std::make_tuple(app.session.stage, c.editorOpen, c.optionsOpen, c.exportOpen, c.generatorOpen, c.donateOpen,
                           app.fileMenu.newFileFormOpen, app.fileMenu.deleteDialogOpen, app.searchBar.active,
                           app.unlockScreen.fieldActive, app.browser.pathText, h.shell.calls.size());
}

}  // namespace

TEST(PointOverNothing, AClickThereChangesNothingOnAnyScreen) {
    const struct {
        const char* label;
        VaultStage stage;
        ContentPanels::Panel open;  // panelCount: none
    } cases[] = {
        {"set-up", VaultStage::setUp, ContentPanels::panelCount},
        {"locked", VaultStage::locked, ContentPanels::panelCount},
        {"unlocked", VaultStage::unlocked, ContentPanels::panelCount},
        {"editor", VaultStage::unlocked, ContentPanels::editor},
        {"options", VaultStage::unlocked, ContentPanels::options},
        {"export", VaultStage::unlocked, ContentPanels::exportPreview},
        {"generator", VaultStage::unlocked, ContentPanels::generator},
        {"donate", VaultStage::unlocked, ContentPanels::donate},
    };
    {
        // No frame has run in this harness, and the call must throw; std::ignore takes the value
        // it would otherwise return.
        FrameHarness unshown;
        EXPECT_THROW(std::ignore = unshown.pointOverNothing(), std::logic_error) << "before any frame";
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FrameHarness h;
        AppHarness& app = *h.app;
        // Set directly, so no case has to go through a password first.
        app.session.stage = c.stage;
        if (c.open == ContentPanels::editor) {
            ASSERT_TRUE(app.document.editorBuffer.assign("note"));
            app.document.docTitle = "note.txt";
        }
        // panelCount is no panel, so the first three cases open nothing.
        if (c.open != ContentPanels::panelCount) app.content.open(c.open);
        h.frames(3);

        const sf::Vector2f point = h.pointOverNothing();
        const sf::Vector2i size = app.frame().windowSize();
        // Strictly inside: a point on the edge, with x at 0 or equal to the width, fails.
        EXPECT_TRUE(point.x > 0.f && point.y > 0.f && point.x < static_cast<float>(size.x) &&
                    point.y < static_cast<float>(size.y))
            << point.x << "," << point.y;
        // Taken after the three frames, so that the panel's opening is not counted as the click's
        // doing.
        const auto before = observable(app, h);
        h.clickAt(point);
        h.frames(2);
        EXPECT_EQ(observable(app, h), before);
        // The snapshot holds no editor text, so focus is tested by typing: had the click focused
        // the field, the x would change "note".
        if (c.open == ContentPanels::editor) {
            h.type("x");
            EXPECT_EQ(app.document.editorBuffer.text(), "note") << "the click gave the text field no focus";
        }
        EXPECT_EQ(h.pointOverNothing(), point) << "the same point while the layout stays";
    }
}
