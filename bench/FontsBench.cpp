#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>

#include "support/TestSupport.h"
#include "ui/FallbackFonts.h"

// What the fonts cost: the editor's atlas as it was built before (Inconsolata alone at 25 px over
// a table of whole script ranges, stretched by the zoom) and as it is built now (Latin-1 at the
// zoom's size with the fallbacks merged, glyphs added as they are shown), a rebuild for a zoom
// step and for newly shown CJK, the SFML fallback fonts opened, and the whole start-up to the
// first frame. Counters: the atlas's texture in pixels and its glyphs. Needs an X display
// (scripts/with-display.sh) and LARKVANE_SOURCE_DIR.
namespace {

// The editor's ranges before the fonts fell back: whole blocks of scripts the font mostly lacks.
const ImWchar oldEditorRanges[] = {
    0x0020, 0x007F, 0x00A0, 0x00FF, 0x0100, 0x017F, 0x0180, 0x024F, 0x0250, 0x02AF, 0x0400, 0x04FF,
    0x0370, 0x03FF, 0x0590, 0x05FF, 0x0600, 0x06FF, 0x0900, 0x097F, 0x3040, 0x309F, 0x30A0, 0x30FF,
    0x1100, 0x11FF, 0x0E00, 0x0E7F, 0x10A0, 0x10FF, 0x0530, 0x058F, 0x0980, 0x09FF, 0x0B80, 0x0BFF,
    0x0C00, 0x0C7F, 0x4E00, 0x9FFF, 0x2022, 0x2022, 0,
};

void atlasCounters(benchmark::State& state) {
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    state.counters["atlas_px"] = static_cast<double>(atlas.TexWidth) * atlas.TexHeight;
    state.counters["glyphs"] = atlas.Fonts.Size > 0 ? atlas.Fonts[0]->Glyphs.Size : 0;
}

void EditorAtlasBefore(benchmark::State& state) {
    FrameHarness h;
    AppHarness& app = *h.app;
    for (auto _ : state) {
        app.imgui.clearFonts();
        app.imgui.addFont("src/Fonts/consolas.TTF", 25.f, oldEditorRanges);
        app.imgui.updateFontTexture();
    }
    atlasCounters(state);
}
BENCHMARK(EditorAtlasBefore)->Unit(benchmark::kMillisecond);

// The files read and the atlas built at start.
void EditorAtlasAtStart(benchmark::State& state) {
    FrameHarness h;
    AppHarness& app = *h.app;
    const std::vector<std::string> fallbacks = fallbackFontPaths();
    for (auto _ : state) {
        EditorFonts fonts("src/Fonts/consolas.TTF", fallbacks);
        fonts.prepare(app.imgui, EditorFonts::basePixels);
        benchmark::DoNotOptimize(fonts.font());
        state.PauseTiming();
        app.imgui.clearFonts();  // the atlas must not outlive the bytes it reads
        state.ResumeTiming();
    }
    EditorFonts fonts("src/Fonts/consolas.TTF", fallbacks);
    fonts.prepare(app.imgui, EditorFonts::basePixels);
    atlasCounters(state);
    app.imgui.clearFonts();
}
BENCHMARK(EditorAtlasAtStart)->Unit(benchmark::kMillisecond);

// Reading the font files alone.
void EditorFontFilesRead(benchmark::State& state) {
    const std::vector<std::string> fallbacks = fallbackFontPaths();
    for (auto _ : state) {
        EditorFonts fonts("src/Fonts/consolas.TTF", fallbacks);
        benchmark::DoNotOptimize(&fonts);
    }
}
BENCHMARK(EditorFontFilesRead)->Unit(benchmark::kMillisecond);

// A zoom step (one size to the next) and, with arg 1, a page of CJK shown for the first time.
void EditorAtlasRebuild(benchmark::State& state) {
    FrameHarness h;
    AppHarness& app = *h.app;
    const bool cjk = state.range(0) != 0;
    float pixels = EditorFonts::basePixels;
    char32_t next = 0x4E00;
    for (auto _ : state) {
        if (cjk) {
            // A fresh page each time: the set is emptied as a lock would, then 300 characters shown.
            app.editorFonts.forget();
            for (int i = 0; i < 300; ++i) app.editorFonts.want(next++);
            if (next > 0x4E00 + 6000) next = 0x4E00;
        } else {
            pixels = pixels == 25.f ? 25.125f : 25.f;
        }
        app.editorFonts.prepare(app.imgui, pixels);
    }
    atlasCounters(state);
}
BENCHMARK(EditorAtlasRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void SfmlFallbackFontsOpen(benchmark::State& state) {
    for (auto _ : state) {
        FallbackFonts fonts;
        benchmark::DoNotOptimize(fonts.count());
    }
}
BENCHMARK(SfmlFallbackFontsOpen)->Unit(benchmark::kMillisecond);

// The App built (window, fonts, pictures, panels) and its first frame drawn.
void StartUpToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        FrameHarness h;
        h.frames(1);
    }
}
BENCHMARK(StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
