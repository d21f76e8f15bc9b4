#include <benchmark/benchmark.h>
#include <imgui.h>

#include <malloc.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "Prose.h"
#include "crypto/DocumentCipher.h"
#include "documents/OpenDocument.h"
#include "documents/TextLayout.h"
#include "documents/TextModel.h"
#include "support/TestSupport.h"

// What the editor costs on a 999,000-byte document of 20,000 paragraphs that wrap (prose, one
// line each) against a 200-byte note: a keystroke in the middle (the model's edit and the
// layout's update, no window), a whole frame of the editor (the real App in the frame harness:
// the ImGui frame begun, the editor's update, the frame rendered and displayed), opening the
// document until its first frame is drawn against decrypting it alone, finding every match of a
// word, and the memory the editor keeps beyond the text. Process CPU time where a frame is
// drawn, as the software renderer draws on threads of its own. Needs an X display
// (scripts/with-display.sh) and LARKVANE_SOURCE_DIR for the frames.
namespace {

const std::string& largeDocument() {
    static const std::string text = prose(999000, 20000);
    return text;
}
const std::string& note() {
    static const std::string text = prose(200, 3);
    return text;
}

// Consolas at 25 pixels is about 13.75 wide a character; the editor's text is about 1,180 wide.
class FixedMetrics final : public TextMetrics {
public:
    float advance(char32_t) const override { return 13.75f; }
    float rowHeight() const override { return 25.f; }
};
constexpr float textWidth = 1180.f;

// The model and layout over the large document, the view at its middle, laid out as drawn.
struct Editing {
    Editing() : model(buffer), layout(buffer, metrics) {
        if (!buffer.assign(largeDocument())) std::cerr << "the document does not fit\n";
        layout.setWrap(true, textWidth);
        const std::size_t middle = buffer.lineBegin(buffer.lineCount() / 2) + 10;
        model.moveTo(middle, false);
        layout.reveal(middle, 30);
        showView();
    }
    // What a frame asks of the layout: the rows in view and the caret's place.
    void showView() {
        TextLayout::Place place = layout.top();
        for (int row = 0; row < 32; ++row) {
            benchmark::DoNotOptimize(layout.row(place));
            place = layout.stepRows(place, 1);
        }
        benchmark::DoNotOptimize(layout.xOf(model.caret()));
    }
    EditorBuffer buffer;
    FixedMetrics metrics;
    TextModel model;
    TextLayout layout;
};

// A character typed in the middle and taken away again: two keystrokes per iteration.
void EditorKeystroke(benchmark::State& state) {
    Editing editing;
    for (auto _ : state) {
        editing.model.type("x");
        editing.layout.reveal(editing.model.caret(), 30);
        editing.showView();
        editing.model.eraseBack(false);
        editing.layout.reveal(editing.model.caret(), 30);
        editing.showView();
    }
    if (editing.buffer.text() != largeDocument()) state.SkipWithError("the text changed");
    state.SetLabel("a keystroke and its Backspace, model and layout");
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(EditorKeystroke)->Unit(benchmark::kMicrosecond);

void EditorFindAll(benchmark::State& state) {
    Editing editing;
    std::vector<TextModel::Range> found;
    for (auto _ : state) {
        editing.model.findAll("garden", TextModel::FindOptions{}, found);
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["matches"] = static_cast<double>(found.size());
}
BENCHMARK(EditorFindAll)->Unit(benchmark::kMillisecond);

// The memory the editor keeps beyond the text: the heap the text's line index, the model, the
// layout and a laid-out view take, and the history's secret pages after some typing.
void EditorMemory(benchmark::State& state) {
    for (auto _ : state) {
        EditorBuffer buffer;
        const std::size_t before = mallinfo2().uordblks;
        if (!buffer.assign(largeDocument())) state.SkipWithError("the document does not fit");
        FixedMetrics metrics;
        TextModel model(buffer);
        TextLayout layout(buffer, metrics);
        layout.setWrap(true, textWidth);
        model.moveTo(buffer.size() / 2, false);
        layout.reveal(model.caret(), 30);
        for (int i = 0; i < 200; ++i) static_cast<void>(model.type(i % 6 == 5 ? " " : "w"));
        // Scrolled through the whole text: every line laid out once.
        for (std::size_t line = 0; line < buffer.lineCount(); ++line) benchmark::DoNotOptimize(layout.rowsOf(line));
        const std::size_t heap = mallinfo2().uordblks - before;
        state.counters["heap_MB"] = static_cast<double>(heap) / 1e6;
        state.counters["layout_MB"] = static_cast<double>(layout.bytesKept()) / 1e6;
        state.counters["history_MB"] = static_cast<double>(model.historyBytes()) / 1e6;
        state.counters["beyond_text_MB"] = static_cast<double>(heap + model.historyBytes()) / 1e6;
    }
}
BENCHMARK(EditorMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

const std::array<unsigned char, 16> zeroIv{};
const SecretBytes key("Bench-editor-k16");

std::string encryptedLarge() {
    std::string hex;
    if (!DocumentCipher::encryptChecked(zeroIv.data(), largeDocument(), hex, key)) std::cerr << "not encrypted\n";
    return hex;
}

void EditorDecrypt(benchmark::State& state) {
    const std::string hex = encryptedLarge();
    SecretBytes plain;
    std::string work;
    for (auto _ : state) {
        if (!DocumentCipher::decryptReusing(zeroIv.data(), hex, plain, work, key)) state.SkipWithError("no decrypt");
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetLabel("decrypting the 1 MB document alone");
}
BENCHMARK(EditorDecrypt)->Unit(benchmark::kMillisecond);

// The editor's own part of opening a text: the text put in the buffer (as the open does), the
// model following it and the layout of the first view (estimates of every line, the rows in
// view wrapped), against EditorDecrypt.
void EditorNewTextLayout(benchmark::State& state) {
    Editing editing;
    for (auto _ : state) {
        if (!editing.buffer.assign(largeDocument())) state.SkipWithError("the document does not fit");
        benchmark::DoNotOptimize(editing.model.caret());
        editing.showView();
    }
    state.SetLabel("a new 1 MB text: buffer, model and first view");
}
BENCHMARK(EditorNewTextLayout)->Unit(benchmark::kMillisecond);

// The unlocked vault with a document open in the editor, the caret in its middle.
struct EditorWorld {
    explicit EditorWorld(const std::string& text) {
        AppHarness& app = *h.app;
        app.session.stage = VaultStage::unlocked;
        if (!app.document.editorBuffer.assign(text)) std::cerr << "the document does not fit\n";
        app.document.docTitle = "document.txt";
        app.content.editorOpen = true;
        h.frames(3);  // the options step enables the editor at the end of the first frame
        TextEditor& editor = app.editorPanel.editor;
        const EditorBuffer& buffer = app.document.editorBuffer;
        editor.model().moveTo(buffer.lineBegin(buffer.lineCount() / 2), false);
        editor.reveal(editor.model().caret());
        h.input.mouse = {1200, 790};
        h.frames(3);
    }

    void frame() {
        AppHarness& app = *h.app;
        h.advance(sf::seconds(1.f / 144.f));
        app.window.clear();
        app.imgui.update(app.window, app.frame().input, sf::seconds(1.f / 144.f));
        app.editorPanel.update(app.frame(), app.inUse(), app.content, app.document, app.unsaved, false, keys);
        app.imgui.render(app.window);
        app.window.display();
    }

    FrameHarness h;
    Keystrokes keys;
};

// Arguments: the document (200-byte note, 1 MB of prose).
void EditorFrame(benchmark::State& state) {
    const bool large = state.range(0) != 0;
    EditorWorld world(large ? largeDocument() : note());
    for (auto _ : state) world.frame();
    state.SetLabel(large ? "1 MB of prose" : "200-byte note");
    if (!world.h.app->editorPanel.editor.focused()) state.SkipWithError("the text does not have the keys");
}
BENCHMARK(EditorFrame)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// From the file on disk to the first frame that shows it: the open (read, decrypt, checks) and
// the frame, against EditorDecrypt; argument 0 opens only.
void EditorOpenToFirstFrame(benchmark::State& state) {
    const bool drawn = state.range(0) != 0;
    EditorWorld world(note());
    AppHarness& app = *world.h.app;
    const std::filesystem::path path = world.h.sandbox.path() / "large.txt";
    {
        std::ofstream out(path, std::ios::binary);
        out << encryptedLarge() << '\n';
    }
    StreamCapture quiet(std::cout);
    std::string whyNot;
    for (auto _ : state) {
        if (!openEncryptedDocument(app.document.openDocument, path.string(), key, zeroIv.data(),
                                   app.document.editorBuffer, whyNot)) {
            state.SkipWithError("the document did not open");
            break;
        }
        app.document.track();
        if (drawn) world.frame();
    }
    state.SetLabel(drawn ? "open and first frame of the 1 MB document" : "the open alone (read, decrypt, checks)");
}
BENCHMARK(EditorOpenToFirstFrame)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
