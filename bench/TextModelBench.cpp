#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "documents/TextBuffer.h"
#include "documents/TextModel.h"

// The editing model alone on a 1,000,000-byte text of 20,000 paragraphs: a keystroke typed in the
// middle (the model's update: the edit, its undo record, the word count; the layout adds its own),
// finding every match of a word, undoing and redoing a replace-all, and taking a new text in.
// Process CPU time.
namespace {

// 20,000 paragraphs of 49 characters and a line break: 1,000,000 bytes.
std::string paragraphs() {
    const std::string words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "vault", "keeps", "the", "text"};
    std::string text;
    text.reserve(1000000);
    std::size_t word = 0;
    for (int p = 0; p < 20000; ++p) {
        std::string line;
        while (line.size() < 49) {
            if (!line.empty()) line += ' ';
            line += words[word++ % 9];
        }
        line.resize(49);
        text += line;
        text += '\n';
    }
    return text;
}

const std::string& document() {
    static const std::string text = paragraphs();
    return text;
}

// Room for the document and the keystrokes a run types into it.
struct World {
    World() : buffer(document().size() + 4000000), model(buffer) {
        if (!buffer.assign(document())) std::abort();
        model.moveTo(buffer.size() / 2, false);
    }
    TextBuffer buffer;
    TextModel model;
};

void TextModel_KeystrokeInTheMiddle(benchmark::State& state) {
    World world;
    const std::string typed = "words typed into the middle of the text ";
    std::size_t next = 0;
    for (auto _ : state) {
        const char c = typed[next++ % typed.size()];
        benchmark::DoNotOptimize(world.model.type(std::string_view(&c, 1)));
        benchmark::DoNotOptimize(world.model.words());
    }
    state.counters["history_bytes"] = static_cast<double>(world.model.historyBytes());
}
BENCHMARK(TextModel_KeystrokeInTheMiddle)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void TextModel_BackspaceInTheMiddle(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        if (world.model.eraseBack(false) != TextModel::Edit::applied) state.SkipWithError("nothing to erase");
    }
}
BENCHMARK(TextModel_BackspaceInTheMiddle)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->Iterations(20000);

void TextModel_FindAllOfAWord(benchmark::State& state) {
    World world;
    const TextModel::FindOptions options{state.range(0) != 0, state.range(1) != 0};
    std::vector<TextModel::Range> matches;
    for (auto _ : state) {
        world.model.findAll("dolor", options, matches);
        benchmark::DoNotOptimize(matches.data());
    }
    state.counters["matches"] = static_cast<double>(matches.size());
}
BENCHMARK(TextModel_FindAllOfAWord)
    ->ArgNames({"match_case", "whole_word"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

void TextModel_UndoRedoOfAReplaceAll(benchmark::State& state) {
    World world;
    std::size_t count = 0;
    if (world.model.replaceAll("dolor", "pain", {}, count) != TextModel::Edit::applied) std::abort();
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.model.undo());
        benchmark::DoNotOptimize(world.model.redo());
    }
    state.counters["replaced"] = static_cast<double>(count);
    state.counters["history_bytes"] = static_cast<double>(world.model.historyBytes());
}
BENCHMARK(TextModel_UndoRedoOfAReplaceAll)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void TextModel_ReplaceAll(benchmark::State& state) {
    World world;
    std::size_t count = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.model.replaceAll("dolor", "pain", {}, count));
        state.PauseTiming();
        world.model.undo();
        state.ResumeTiming();
    }
}
BENCHMARK(TextModel_ReplaceAll)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// A new text: the model's first look at it (counting its words) after the buffer took it.
void TextModel_NewText(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        if (!world.buffer.assign(document())) std::abort();
        benchmark::DoNotOptimize(world.model.words());
    }
}
BENCHMARK(TextModel_NewText)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
