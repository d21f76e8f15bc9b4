#pragma once
// Which content panel is open. The editor, the options and export pop-ups, the generator and
// the donate panel share the right-hand area; one table says which of them closes which.
#include <cstdint>

struct ContentPanels {
    enum Panel : std::uint8_t { editor, options, exportPreview, generator, donate, panelCount };

    bool editorOpen = false;
    bool optionsOpen = false;
    bool exportOpen = false;
    bool generatorOpen = false;
    bool donateOpen = false;

    [[nodiscard]] bool& isOpen(Panel panel);
    // Opens panel and closes the panels its opening closes.
    void open(Panel panel);
    // Closes the panels that panel keeps closed while it is open; called every frame it is.
    void keepOthersClosed(Panel panel);
};
