// Drafts of the largest document the editor holds (about 1 MB). What a frame pays to ask for one
// while the user types (the text copied into the helper's memory; the target is at most 5 ms),
// with the helper sealing and writing the earlier requests on the other core meanwhile; and what
// a lock waits for: the seal and the durable write of the whole draft.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "documents/DraftStore.h"
#include "documents/OpenDocument.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed afterwards.
class BenchFolder {
public:
    BenchFolder() {
        std::random_device seed;
        root = fs::temp_directory_path() / ("larkvane-draft-bench-" + std::to_string(seed()));
        fs::create_directories(root);
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    [[nodiscard]] std::string drafts() const { return (root / "drafts").string(); }

private:
    fs::path root;
};

void fillLargest(EditorBuffer& buffer) {
    std::string text;
    const std::string line = "Konto 4711, PIN 0815 \xE2\x80\x94 notes for the spring; r\xC3\xA9sum\xC3\xA9 draft.\n";
    while (text.size() < EditorBuffer::capacity - 1) text += line;
    text.resize(EditorBuffer::capacity - 1);
    if (!buffer.assign(text)) std::abort();
}

const SecretBytes& benchKey() {
    static const SecretBytes key = Seal::deriveKey("bench-record-key-of-thirty-two-b");
    return key;
}

void BM_DraftRequestOnTheFrame(benchmark::State& state) {
    const BenchFolder folder;
    DraftStore store(folder.drafts());
    EditorBuffer buffer;
    fillLargest(buffer);
    const std::string path = "/home/ann/Documents/diary.txt";
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // What the frame does: find the text's end, copy it into the helper's request.
        store.writeLater(benchKey(), DraftSource{buffer.view(), path, "diary.txt", true});
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        worst = std::max(worst, took.count());
    }
    if (!store.settle(std::chrono::seconds(30))) state.SkipWithError("the helper did not finish");
    std::string report;
    if (store.takeReport(report)) state.SkipWithError(report.c_str());
    state.counters["worst_ms"] = worst;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(EditorBuffer::capacity));
}

void BM_DraftWrittenAtLock(benchmark::State& state) {
    const BenchFolder folder;
    DraftStore store(folder.drafts());
    EditorBuffer buffer;
    fillLargest(buffer);
    std::string error;
    for (auto _ : state) {
        if (!store.writeNow(benchKey(), DraftSource{buffer.view(), "/home/ann/diary.txt", "diary.txt", true}, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(EditorBuffer::capacity));
}

}  // namespace

BENCHMARK(BM_DraftRequestOnTheFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DraftWrittenAtLock)->Unit(benchmark::kMillisecond);
