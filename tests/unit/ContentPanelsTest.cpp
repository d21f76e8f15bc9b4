// Which content panel closes which: the whole rule as one table, checked on ContentPanels alone.
#include "ui/ContentPanels.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Panel = ContentPanels::Panel;

// Which panels are open, read from the flags the panels read, one letter each ('-' closed).
std::string shown(const ContentPanels& panels) {
    std::string out = "-----";
    if (panels.editorOpen) out[0] = 'E';
    if (panels.optionsOpen) out[1] = 'O';
    if (panels.exportOpen) out[2] = 'X';
    if (panels.generatorOpen) out[3] = 'G';
    if (panels.donateOpen) out[4] = 'D';
    return out;
}

ContentPanels allOpen() {
    ContentPanels panels;
    panels.editorOpen = panels.optionsOpen = panels.exportOpen = panels.generatorOpen = panels.donateOpen = true;
    return panels;
}

TEST(ContentPanels, EachPanelClosesItsRivalsOnOpeningAndWhileOpen) {
    const struct {
        const char* name;
        Panel panel;
        const char* afterOpening;  // every other panel open before
        const char* whileOpen;     // every other panel open, one frame of the panel kept open
    } cases[] = {
        // The editor is opened from the file list; it hides the generator while it is shown.
        {"editor", ContentPanels::editor, "EOXGD", "EOX-D"},
        // The pop-ups take the generator's place at once and cover the others from their frame on.
        {"options", ContentPanels::options, "EOX-D", "-O-G-"},
        {"export", ContentPanels::exportPreview, "EOX-D", "--XG-"},
        // The generator and the donate panel replace whatever is shown.
        {"generator", ContentPanels::generator, "---G-", "EOXGD"},
        {"donate", ContentPanels::donate, "----D", "EOXGD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPanels opened = allOpen();
        opened.isOpen(c.panel) = false;
        opened.open(c.panel);
        EXPECT_EQ(shown(opened), c.afterOpening);

        ContentPanels kept = allOpen();
        kept.keepOthersClosed(c.panel);
        EXPECT_EQ(shown(kept), c.whileOpen);
    }
}

}  // namespace
