// Sealing the editor's work at a lock and opening it at the next unlock, for the largest text
// the editor holds (about 1 MB): AES-256-GCM over the text, path and title, plus the copies in and
// out of secret memory.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "crypto/Seal.h"
#include "documents/OpenDocument.h"
#include "platform/SecureRandom.h"

namespace {

// Whole lines are appended until the text reaches or passes capacity - 1 bytes, then the surplus
// is cut to exactly that size, so the last line may end inside a multi-byte character.
Seal::Work largestWork() {
    Seal::Work work;
    const std::string line = "Konto 4711, PIN 0815 \xE2\x80\x94 notes for the spring; r\xC3\xA9sum\xC3\xA9 draft.\n";
    while (work.text.size() < EditorBuffer::capacity - 1) work.text.append(line);
    work.text.resize(EditorBuffer::capacity - 1);
    work.path.assign("/home/ann/Documents/diary.txt");
    work.title.assign("diary.txt");
    work.editorOpen = true;
    return work;
}

void BM_SealWork(benchmark::State& state) {
    const auto random = makeSystemSecureRandom();
    const SecretBytes key = Seal::deriveKey("bench-record-key-of-thirty-two-b");
    const Seal::Work work = largestWork();
    std::string sealed, error;
    for (auto _ : state) {
        sealed.clear();
        if (!Seal::close(key, work, *random, sealed, error)) {
            // SkipWithError does not end a range-for loop by itself, so the break has to follow
            // it.
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(sealed.data());
    }
    // Only the text bytes are counted: the path and title are sealed within the timed work but add
    // nothing to the reported throughput.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(work.text.size()));
}

void BM_OpenSeal(benchmark::State& state) {
    const auto random = makeSystemSecureRandom();
    const SecretBytes key = Seal::deriveKey("bench-record-key-of-thirty-two-b");
    const Seal::Work work = largestWork();
    std::string sealed, error;
    // Sealing once ahead of the loop keeps its cost out of the timing.
    if (!Seal::close(key, work, *random, sealed, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        // A new Work for each pass puts its construction and destruction inside the timing.
        Seal::Work back;
        // Comparing sizes catches a shortened text at almost no cost; the contents are not
        // compared.
        if (!Seal::open(key, sealed, back, error) || back.text.size() != work.text.size()) {
            state.SkipWithError("the seal did not open");
            break;
        }
        benchmark::DoNotOptimize(back.text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(work.text.size()));
}

}  // namespace

BENCHMARK(BM_SealWork)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSeal)->Unit(benchmark::kMillisecond);
