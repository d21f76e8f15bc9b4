#include "ui/ContentPanels.h"

namespace {

using Panel = ContentPanels::Panel;

// Bit sets of panels.
constexpr std::uint8_t bit(Panel panel) { return static_cast<std::uint8_t>(1u << panel); }

struct Rule {
    std::uint8_t closedOnOpening;
    std::uint8_t closedWhileOpen;
};

// Indexed by Panel. The pop-ups cover the area of the editor and the donate panel, and each
// other's; the generator and the donate panel replace whatever is shown; the editor hides the
// generator while it is shown.
constexpr Rule rules[ContentPanels::panelCount] = {
    /* editor */ {0, bit(ContentPanels::generator)},
    /* options */
    {bit(ContentPanels::generator),
     static_cast<std::uint8_t>(bit(ContentPanels::editor) | bit(ContentPanels::exportPreview) |
                               bit(ContentPanels::donate))},
    /* export */
    {bit(ContentPanels::generator),
     static_cast<std::uint8_t>(bit(ContentPanels::editor) | bit(ContentPanels::options) |
                               bit(ContentPanels::donate))},
    /* generator */
    {static_cast<std::uint8_t>(bit(ContentPanels::editor) | bit(ContentPanels::options) |
                               bit(ContentPanels::exportPreview) | bit(ContentPanels::donate)),
     0},
    /* donate */
    {static_cast<std::uint8_t>(bit(ContentPanels::editor) | bit(ContentPanels::generator) |
                               bit(ContentPanels::options) | bit(ContentPanels::exportPreview)),
     0},
};

void closeAll(ContentPanels& panels, std::uint8_t set) {
    for (int p = 0; p < ContentPanels::panelCount; ++p) {
        if (set & bit(static_cast<Panel>(p))) panels.isOpen(static_cast<Panel>(p)) = false;
    }
}

}  // namespace

bool& ContentPanels::isOpen(Panel panel) {
    switch (panel) {
        case editor: return editorOpen;
        case options: return optionsOpen;
        case exportPreview: return exportOpen;
        case generator: return generatorOpen;
        case donate: break;
        case panelCount: break;
    }
    return donateOpen;
}

void ContentPanels::open(Panel panel) {
    closeAll(*this, rules[panel].closedOnOpening);
    isOpen(panel) = true;
}

void ContentPanels::keepOthersClosed(Panel panel) { closeAll(*this, rules[panel].closedWhileOpen); }
