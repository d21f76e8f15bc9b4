// The content panels' rule in the window: each panel's opener and its frame apply the table that
// tests/unit/ContentPanelsTest.cpp checks, whatever order the App updates the panels in.
#include <gtest/gtest.h>

#include <string>

#include "documents/FileMenu.h"
#include "support/TestSupport.h"
#include "support/UnlockedVaultTest.h"

namespace {

class ContentPanelsWindowTest : public UnlockedVaultTest {
protected:
    void SetUp() override {
        h.advance(sf::seconds(1.f));
        h.frame();  // the draw pass places the tool entries
        ASSERT_GT(app().generatorPanel.entry.toolHighlight.getGlobalBounds().width, 0.f) << "textures missing";
    }

    std::string shown() {
        const ContentPanels& c = app().content;
        std::string out = "-----";
        if (c.editorOpen) out[0] = 'E';
        if (c.optionsOpen) out[1] = 'O';
        if (c.exportOpen) out[2] = 'X';
        if (c.generatorOpen) out[3] = 'G';
        if (c.donateOpen) out[4] = 'D';
        return out;
    }

    void openAllBut(ContentPanels::Panel panel) {
        ContentPanels& c = app().content;
        c.editorOpen = c.optionsOpen = c.exportOpen = c.generatorOpen = c.donateOpen = true;
        c.isOpen(panel) = false;
    }
};

TEST_F(ContentPanelsWindowTest, EachOpenerLeavesOnlyItsPanelAfterItsFrame) {
    FileMenu& menu = app().fileMenu;
    const struct {
        const char* name;
        ContentPanels::Panel panel;
        const sf::Sprite& opener;
        const char* shown;
        bool popup;  // closes the file menu's forms and keeps the others closed while open
    } cases[] = {
        {"options", ContentPanels::options, menu.icons[FileMenu::optionsIcon], "-O---", true},
        {"export", ContentPanels::exportPreview, menu.icons[FileMenu::exportIcon], "--X--", true},
        {"generator", ContentPanels::generator, app().generatorPanel.entry.toolHighlight, "---G-", false},
        {"donate", ContentPanels::donate, app().donatePanel.entry.toolHighlight, "----D", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openAllBut(c.panel);
        menu.newFileFormOpen = menu.deleteDialogOpen = c.popup;
        h.advance(sf::seconds(1.f));
        h.clickAt(FrameHarness::centreOf(c.opener));
        EXPECT_EQ(shown(), c.shown);
        if (c.popup) {
            EXPECT_FALSE(menu.newFileFormOpen);
            EXPECT_FALSE(menu.deleteDialogOpen);
            app().content.editorOpen = app().content.donateOpen = true;
            menu.newFileFormOpen = true;
            h.frames(1);
            EXPECT_EQ(shown(), c.shown) << "the pop-up keeps them closed while it is open";
            EXPECT_FALSE(menu.newFileFormOpen);
        }
        app().content = ContentPanels{};
        menu.newFileFormOpen = menu.deleteDialogOpen = false;
        h.frames(1);
    }

    // The editor, opened from the file list, hides the generator in its first frame.
    app().content.editorOpen = app().content.generatorOpen = true;
    h.frames(1);
    EXPECT_EQ(shown(), "E----");
}

}  // namespace
