#include <benchmark/benchmark.h>
#include <time.h>

#include <SFML/OpenGL.hpp>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "Prose.h"
#include "app/FrameProbe.h"
#include "support/TestSupport.h"

// What one frame of the real App costs in each stage, step by step: for each stage (set-up,
// unlock, the browser with six drives and a 30,000-entry folder, the editor with a note and with
// 1 MB of prose, resting and with a key typed, the export preview, options, the generator) the
// whole frame (clear, update, both draw passes, display, bounded by glFinish) as Time and CPU,
// and the same frames again through the App's FrameProbe, which finishes the GL work at the end
// of every step: each step's process CPU time per frame, in microseconds, as counters (steps
// under 5 µs left out). The renderer draws on threads of its own, so process CPU time is the
// measure. Finishing a step that drew anything has a fixed cost, measured each frame as "(one
// draw finished)" and included in every step's figure, so the steps add up to more than the whole
// frame. With LARKVANE_FRAME_PICTURES set to a folder, each stage's frame is written there as
// stageN.png. Needs an X display (scripts/with-display.sh) and LARKVANE_SOURCE_DIR.
namespace {

double processMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Each step's process CPU time, its GL work finished before the clock is read.
class StepTimes final : public FrameProbe {
public:
    // Each frame starts with what finishing a step costs by itself: one transparent pixel drawn and
    // finished, the fixed part in every step's figure.
    void begin(sf::RenderTarget& target) {
        glFinish();
        last = processMicroseconds();
        sf::RectangleShape pixel({1.f, 1.f});
        pixel.setFillColor(sf::Color::Transparent);
        target.draw(pixel);
        passed("(one draw finished)");
    }
    void passed(const char* step) override {
        glFinish();
        const double now = processMicroseconds();
        totals[step] += now - last;
        last = now;
    }
    std::map<std::string, double> totals;

private:
    double last = 0.;
};

enum class Stage { setUp, unlock, browser, editorNote, editorLarge, typingLarge, exportLarge, options, generator };

const char* label(Stage stage) {
    switch (stage) {
        case Stage::setUp: return "set-up";
        case Stage::unlock: return "unlock";
        case Stage::browser: return "browser: 6 drives, 30,000 entries";
        case Stage::editorNote: return "editor: 200-byte note";
        case Stage::editorLarge: return "editor: 1 MB of prose";
        case Stage::typingLarge: return "editor: 1 MB, a key typed each frame";
        case Stage::exportLarge: return "export preview of 1 MB, scrolled";
        case Stage::options: return "options";
        case Stage::generator: return "generator";
    }
    return "";
}

// The App in the frame harness, brought to a stage the way a user gets there where that is short
// (the tool bar's icons, the tool entry), and run one frame at a time.
class StageWorld {
public:
    explicit StageWorld(Stage stage) : stage(stage), quiet(std::cout) {
        AppHarness& app = *h.app;
        const bool unlocked = stage != Stage::setUp && stage != Stage::unlock;
        app.session.stage = stage == Stage::setUp    ? VaultStage::setUp
                            : stage == Stage::unlock ? VaultStage::locked
                                                     : VaultStage::unlocked;
        if (unlocked) {
            h.drives.drives.clear();
            for (int i = 0; i < 6; ++i) {
                h.drives.drives.push_back({i == 0 ? "/" : "/media/disk" + std::to_string(i) + "/",
                                           "Disk " + std::to_string(i), (100ull + i) << 30, (40ull + i) << 30});
            }
            std::vector<DirectoryItem>& root = h.directories.folders["/"];
            root.push_back({"..", ItemKind::Folder});
            for (int i = 0; i < 30000; ++i) {
                const char* endings[] = {".txt", ".mp3", ".png", ".csv", ""};
                root.push_back({"entry number " + std::to_string(i) + endings[i % 5],
                                i % 5 == 4 ? ItemKind::Folder : ItemKind::File});
            }
            app.browser.pathText = "/";
            app.browser.reloadListing = true;
            app.requests.rescanDrives = true;
        }
        const bool document = stage == Stage::editorNote || stage == Stage::editorLarge ||
                              stage == Stage::typingLarge || stage == Stage::exportLarge;
        if (document) {
            const std::string text = stage == Stage::editorNote ? prose(200, 3) : prose(999000, 20000);
            if (!app.document.editorBuffer.assign(text)) std::cerr << "the document does not fit\n";
            app.document.docTitle = "document.txt";
            app.content.editorOpen = true;
        }
        h.advance(sf::seconds(1.f));
        h.frames(3);
        if (document) {
            TextEditor& editor = app.editorPanel.editor;
            const EditorBuffer& buffer = app.document.editorBuffer;
            editor.model().moveTo(buffer.lineBegin(buffer.lineCount() / 2), false);
            editor.reveal(editor.model().caret());
        }
        if (stage == Stage::exportLarge) h.clickAt(FrameHarness::centreOf(app.fileMenu.icons[FileMenu::exportIcon]));
        if (stage == Stage::options) h.clickAt(FrameHarness::centreOf(app.fileMenu.icons[FileMenu::optionsIcon]));
        if (stage == Stage::generator) h.clickAt(FrameHarness::centreOf(app.generatorPanel.entry.toolHighlight));
        if (stage == Stage::exportLarge) {
            // The preview scrolled away from the text's start.
            h.input.mouse = sf::Vector2i(650, 300);
            for (int notch = 0; notch < 20; ++notch) h.frame({FrameHarness::wheelEvent(-1.f, 650, 300)});
        }
        // The browser's pointer rests on a row, so its hover box is drawn; elsewhere over nothing.
        h.input.mouse = stage == Stage::browser ? sf::Vector2i(140, 420) : h.pixelOverNothing();
        h.frames(3);
        // The rows' appearing and the bars' growing are over: what is measured is a frame at rest.
        h.advance(sf::seconds(5.f));
        h.frames(2);
    }

    // Why the stage is not what it should be; empty when it is.
    [[nodiscard]] std::string problem() {
        AppHarness& app = *h.app;
        switch (stage) {
            case Stage::setUp:
                if (app.session.stage != VaultStage::setUp) return "not on the set-up screen";
                break;
            case Stage::unlock:
                if (app.session.stage != VaultStage::locked) return "not on the unlock screen";
                break;
            case Stage::browser:
                if (app.fileListPanel.entries.size() < 30000) return "the folder is not listed";
                if (app.drivePanel->drives.size() != 6) return "the drives are not shown";
                break;
            case Stage::editorNote:
            case Stage::editorLarge:
            case Stage::typingLarge:
                if (!app.editorPanel.editor.focused()) return "the text does not have the keys";
                break;
            case Stage::exportLarge:
                if (!app.content.exportOpen) return "the export pop-up is not open";
                break;
            case Stage::options:
                if (!app.content.optionsOpen) return "the options pop-up is not open";
                break;
            case Stage::generator:
                if (!app.content.generatorOpen) return "the generator is not open";
                break;
        }
        return {};
    }

    // One frame as the loop runs it after the window's events; the probe, if any, hears its steps.
    void frame(StepTimes* probe) {
        AppHarness& app = *h.app;
        h.advance(sf::seconds(1.f / 144.f));
        if (stage == Stage::typingLarge) {
            // A character typed, and in the next frame taken back: the text stays as it was.
            if (typed) {
                app.handleEvent(FrameHarness::keyEvent(sf::Keyboard::Backspace, true));
                app.handleEvent(FrameHarness::keyEvent(sf::Keyboard::Backspace, false));
            } else {
                app.handleEvent(FrameHarness::keyEvent(sf::Keyboard::X, true));
                app.handleEvent(FrameHarness::textEvent('x'));
                app.handleEvent(FrameHarness::keyEvent(sf::Keyboard::X, false));
            }
            typed = !typed;
        }
        app.options.probe = probe;
        if (probe != nullptr) probe->begin(app.window);
        app.renderFrame();
        glFinish();
        app.options.probe = nullptr;
    }

private:
    Stage stage;
    // The drive scans and the wireless guard report on standard output.
    StreamCapture quiet;

public:
    FrameHarness h;

private:
    bool typed = false;
};

void FrameCost(benchmark::State& state) {
    const auto stage = static_cast<Stage>(state.range(0));
    StageWorld world(stage);
    if (const std::string why = world.problem(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    // The stage's frame as a picture, to check that a cheaper frame shows the same pixels.
    if (const char* folder = std::getenv("LARKVANE_FRAME_PICTURES")) {
        const std::string path = std::string(folder) + "/stage" + std::to_string(state.range(0)) + ".png";
        if (!world.h.captureFrame().saveToFile(path)) std::cerr << "not written: " << path << '\n';
    }
    const std::size_t sizeBefore = world.h.app->document.editorBuffer.size();
    for (auto _ : state) world.frame(nullptr);
    // The same frames again, step by step.
    StepTimes steps;
    constexpr int stepFrames = 40;
    for (int i = 0; i < stepFrames; ++i) world.frame(&steps);
    for (const auto& [step, total] : steps.totals) {
        const double perFrame = total / stepFrames;
        if (perFrame >= 5.) state.counters[step] = perFrame;
    }
    if (world.h.app->document.editorBuffer.size() != sizeBefore &&
        world.h.app->document.editorBuffer.size() != sizeBefore + 1) {
        state.SkipWithError("the typing did not keep the text's size");
    }
    if (const std::string why = world.problem(); !why.empty()) state.SkipWithError(why.c_str());
    state.SetLabel(label(stage));
}
BENCHMARK(FrameCost)
    ->DenseRange(0, static_cast<int>(Stage::generator))
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
