// Drafts of the largest document the editor holds (about 1 MB). What a frame pays to ask for one
// while the user types (the text copied into the helper's memory; the target is at most 5 ms),
// with the helper sealing and writing the earlier requests on the other core meanwhile; and what
// a lock waits for: the seal and the durable write of the whole draft.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "documents/DraftStore.h"
#include "documents/OpenDocument.h"
#include "platform/Services.h"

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

    // The system's lister and random source, as the App hands them to its store.
    [[nodiscard]] const Services& services() const { return systemParts; }

private:
    fs::path root;
    std::unique_ptr<SecureRandom> random = makeSystemSecureRandom();
    Services systemParts = [this] {
        Services parts;
        parts.directories = makeSystemDirectoryLister();
        parts.random = random.get();
        return parts;
    }();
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

// The calling thread's processor time in milliseconds: what a request costs the frame, without
// the time the system gave the processor to other programs meanwhile.
double threadMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Request times in milliseconds (wall clock, and the processor time of the worst), summed up as
// counters: the tail matters for a frame.
void countTail(benchmark::State& state, std::vector<double>& took, std::vector<double>& processor) {
    if (took.empty()) return;
    std::sort(processor.begin(), processor.end());
    state.counters["cpu_p99_ms"] = processor[static_cast<std::size_t>(0.99 * (processor.size() - 1))];
    state.counters["cpu_worst_ms"] = processor.back();
    std::sort(took.begin(), took.end());
    const auto at = [&took](double share) { return took[static_cast<std::size_t>(share * (took.size() - 1))]; };
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["worst_ms"] = took.back();
    // A busy machine can preempt any thread for that long; the count says how often it did.
    state.counters["over_5ms"] = static_cast<double>(took.end() - std::upper_bound(took.begin(), took.end(), 5.0));
}

// One request as a frame makes it while the user types: the helper has written the last draft
// (a request every 1.5 s at most), so its pages are reused.
void BM_DraftRequestOnTheFrame(benchmark::State& state) {
    const BenchFolder folder;
    DraftStore store(folder.services(), folder.drafts());
    EditorBuffer buffer;
    fillLargest(buffer);
    const std::string path = "/home/ann/Documents/diary.txt";
    std::vector<double> took, processor;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double startProcessor = threadMilliseconds();
        // What the frame does: find the text's end, copy it into the helper's request.
        store.writeLater(benchKey(), DraftSource{buffer.view(), path, "diary.txt", true});
        took.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        processor.push_back(threadMilliseconds() - startProcessor);
        state.PauseTiming();
        if (!store.settle(std::chrono::seconds(30))) state.SkipWithError("the helper did not finish");
        state.ResumeTiming();
    }
    std::string report;
    if (store.takeReport(report)) state.SkipWithError(report.c_str());
    countTail(state, took, processor);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(EditorBuffer::capacity));
}

// The worst case: requests back to back while the helper seals and writes the earlier ones on
// the other core, so requests meet it at the lock and find no spare pages.
void BM_DraftRequestWhileTheHelperWrites(benchmark::State& state) {
    const BenchFolder folder;
    DraftStore store(folder.services(), folder.drafts());
    EditorBuffer buffer;
    fillLargest(buffer);
    const std::string path = "/home/ann/Documents/diary.txt";
    std::vector<double> took, processor;
    took.reserve(1 << 16);
    processor.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double startProcessor = threadMilliseconds();
        store.writeLater(benchKey(), DraftSource{buffer.view(), path, "diary.txt", true});
        const double one = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (took.size() < took.capacity()) {
            took.push_back(one);
            processor.push_back(threadMilliseconds() - startProcessor);
        }
    }
    if (!store.settle(std::chrono::seconds(30))) state.SkipWithError("the helper did not finish");
    std::string report;
    if (store.takeReport(report)) state.SkipWithError(report.c_str());
    countTail(state, took, processor);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(EditorBuffer::capacity));
}

void BM_DraftWrittenAtLock(benchmark::State& state) {
    const BenchFolder folder;
    DraftStore store(folder.services(), folder.drafts());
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

BENCHMARK(BM_DraftRequestOnTheFrame)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_DraftRequestWhileTheHelperWrites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DraftWrittenAtLock)->Unit(benchmark::kMillisecond);
