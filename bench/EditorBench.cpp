#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "support/TestSupport.h"

// What the editor costs a frame with a short note, a screenful and a 1 MB document, with the
// text field inactive (the editor just opened) and active (clicked into, the cursor in view): the
// real App in the frame harness, one frame being the ImGui frame begun, the editor's update, the
// ImGui frame rendered and the window displayed. Process CPU time, as the software renderer
// draws on threads of its own. Building only the draw lists shows what grows with the document
// itself; drawing adds what grows with the text in view. Needs an X display (scripts/with-display.sh) and
// LARKVANE_SOURCE_DIR.
namespace {

// Lines of 79 characters and a line break, numbered; n lines are 80 n bytes.
std::string lines(int n) {
    std::string text;
    text.reserve(static_cast<std::size_t>(n) * 80);
    const std::string filler = "the quick brown fox jumps over the lazy dog while the vault keeps watch .....";
    char number[8];
    for (int i = 0; i < n; ++i) {
        std::snprintf(number, sizeof number, "%05d ", i);
        text += number;
        text += filler.substr(0, 73);
        text += '\n';
    }
    return text;
}

const std::string& document(int which) {
    static const std::string shortNote = "a short note";
    static const std::string screenful = lines(40);
    static const std::string large = lines(12375);  // 990,000 bytes
    return which == 0 ? shortNote : which == 1 ? screenful : large;
}

const char* const documentNames[] = {"short note", "screenful (3 KB)", "1 MB"};

// The unlocked vault with the document open in the editor; active: clicked into its text.
struct EditorWorld {
    EditorWorld(int which, bool active) {
        AppHarness& app = *h.app;
        app.session.stage = VaultStage::unlocked;
        if (!app.document.editorBuffer.assign(document(which))) std::cerr << "the document does not fit\n";
        app.document.docTitle = "document.txt";
        app.content.editorOpen = true;
        h.frames(3);  // the options step enables the editor at the end of the first frame
        if (active) h.clickAt({700.f, 300.f});
        h.input.mouse = {1200, 790};
        h.frames(3);
    }

    // draw: rasterise the frame and display it; otherwise only build ImGui's draw lists.
    void frame(bool draw) {
        AppHarness& app = *h.app;
        h.advance(sf::seconds(1.f / 144.f));
        if (draw) app.window.clear();
        app.imgui.update(app.window, *app.services.input, sf::seconds(1.f / 144.f));
        app.editorPanel.update(app.frame(), app.inUse(), app.content, app.document, app.unsaved, false, keys);
        if (draw) {
            app.imgui.render(app.window);
            app.window.display();
        } else {
            ImGui::Render();
        }
    }

    FrameHarness h;
    Keystrokes keys;
};

// Arguments: the document (short note, screenful, 1 MB), the field active, the frame drawn.
void EditorFrame(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const bool active = state.range(1) != 0;
    const bool draw = state.range(2) != 0;
    EditorWorld world(which, active);
    for (auto _ : state) world.frame(draw);
    state.SetLabel(std::string(documentNames[which]) + (active ? ", field active" : ", field inactive") +
                   (draw ? "" : ", draw lists only"));
    if (world.h.app->editorPanel.editor.focused() != active) state.SkipWithError("the text field is not in the wanted state");
}
BENCHMARK(EditorFrame)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {1, 0}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
