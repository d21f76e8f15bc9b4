/*
 * Times opening and saving an encrypted document on real files, separately and as a pair, beside a
 * bare write and fsync of the same hex text. Each benchmark works in a temporary folder of its
 * own, and those that open or save first put an encrypted file there and silence std::cout;
 * destructors undo both. Saving depends on an earlier open, since save() is given no path and
 * works on the OpenDocument that the open filled in.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <string>

#include <benchmark/benchmark.h>

#include "crypto/DocumentCipher.h"
#include "documents/OpenDocument.h"

// Opening and saving a document of a megabyte (the editor's limit), on the disk of the temporary folder: read, echo of
// the cipher text, decryption and copy into the editor buffer; encryption, the check of the file
// being replaced, the staged write with its flush, the read-back check and the rename.
namespace {

namespace fs = std::filesystem;

// The largest text the editor holds.
constexpr std::size_t kTextBytes = EditorBuffer::capacity - 1;
const unsigned char kZeroIv[16] = {};
const std::string kKey = "Bench-key-16byte";

const std::string& documentText() {
    static const std::string text = [] {
        const std::string line = "Konto 4711, PIN 0815 \xE2\x80\x94 notes for the spring; r\xC3\xA9sum\xC3\xA9 draft.\n";
        std::string t;
        t.reserve(kTextBytes);
        while (t.size() < kTextBytes) t += line;
        // Whole lines overshoot the limit; the cut brings the text to exactly the largest size and
        // may end it mid-line.
        t.resize(kTextBytes);
        return t;
    }();
    return text;
}

// The open and save operations echo the cipher text to standard output; the benchmark's own
// report stays readable with that output dropped.
class DiscardStdout {
public:
    DiscardStdout() : saved(std::cout.rdbuf(&sink)) {}
    ~DiscardStdout() { std::cout.rdbuf(saved); }
    DiscardStdout(const DiscardStdout&) = delete;
    DiscardStdout& operator=(const DiscardStdout&) = delete;

private:
    struct NullBuffer : std::streambuf {
        // Returning the character, which is not EOF for ordinary output, reports success; a
        // failure here would set badbit on std::cout, and that would outlast the benchmark.
        int overflow(int c) override { return c; }
        std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    } sink;
    // Declared after sink, so sink is already constructed when the constructor hands its address
    // to std::cout. The destructor body puts the old buffer back before sink is destroyed.
    std::streambuf* saved;
};

// Owns a folder created by mkdtemp and removes it with its contents. If creation fails, path stays
// empty, and users must test for that before building file names from it.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string of our
        // own.
        std::string pattern = (fs::temp_directory_path() / "larkvane-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempFolder() {
        // The error_code overload reports a failed removal here instead of throwing out of a
        // destructor.
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    fs::path path;
};

bool writeDocument(const fs::path& path) {
    std::string hex;
    if (!DocumentCipher::encryptChecked(kZeroIv, documentText(), hex, kKey)) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << hex << '\n';
    return static_cast<bool>(out);
}

void BM_OpenDocument(benchmark::State& state) {
    TempFolder folder;
    const fs::path path = folder.path / "notes.txt";
    // The empty test must come first: without a folder, path is just "notes.txt", and
    // writeDocument would create it in the working directory.
    if (folder.path.empty() || !writeDocument(path)) {
        state.SkipWithError("could not prepare the document");
        return;
    }
    // Lives until the function returns, so std::cout is restored before the result is reported.
    DiscardStdout quiet;
    OpenDocument doc;
    EditorBuffer buffer;
    std::string whyNot;
    // The same file is opened in each pass and nothing drops the page cache, so reads may be
    // served from memory.
    for (auto _ : state) {
        if (!openEncryptedDocument(doc, path.string(), kKey, kZeroIv, buffer, whyNot)) {
            state.SkipWithError("open refused the document");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    if (buffer.text() != documentText()) state.SkipWithError("the opened text differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTextBytes));
}

void BM_SaveDocument(benchmark::State& state) {
    TempFolder folder;
    const fs::path path = folder.path / "notes.txt";
    if (folder.path.empty() || !writeDocument(path)) {
        state.SkipWithError("could not prepare the document");
        return;
    }
    DiscardStdout quiet;
    OpenDocument doc;
    EditorBuffer buffer;
    std::string whyNot;
    if (!openEncryptedDocument(doc, path.string(), kKey, kZeroIv, buffer, whyNot)) {
        state.SkipWithError("open refused the document");
        return;
    }
    // The text is not edited, so a save is expected to leave a file of the same length.
    const auto sizeBefore = fs::file_size(path);
    for (auto _ : state) {
        // Raised before each save, so no pass depends on what the previous one left in the flag.
        doc.saveRequested = true;
        doc.save(kKey, kZeroIv, buffer);
    }
    // Judges the state after the last save, untimed. The folder must hold one entry, notes.txt; a
    // staged file left behind would make it two.
    if (fs::file_size(path) != sizeBefore || std::distance(fs::directory_iterator(folder.path), {}) != 1) {
        state.SkipWithError("the save did not replace the document cleanly");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTextBytes));
}

void BM_OpenAndSaveDocument(benchmark::State& state) {
    TempFolder folder;
    const fs::path path = folder.path / "notes.txt";
    if (folder.path.empty() || !writeDocument(path)) {
        state.SkipWithError("could not prepare the document");
        return;
    }
    DiscardStdout quiet;
    OpenDocument doc;
    EditorBuffer buffer;
    std::string whyNot;
    for (auto _ : state) {
        if (!openEncryptedDocument(doc, path.string(), kKey, kZeroIv, buffer, whyNot)) {
            state.SkipWithError("open refused the document");
            break;
        }
        doc.saveRequested = true;
        // The next pass opens the file as this save left it.
        doc.save(kKey, kZeroIv, buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTextBytes));
}

// The floor of a save: the same hex text written to a new file and flushed to the disk with
// plain calls, nothing else.
void BM_PlainWriteAndFsync(benchmark::State& state) {
    TempFolder folder;
    std::string hex;
    if (folder.path.empty() || !DocumentCipher::encryptChecked(kZeroIv, documentText(), hex, kKey)) {
        state.SkipWithError("could not prepare the text");
        return;
    }
    // Matches the newline writeDocument adds, so both files hold the same number of bytes.
    hex += '\n';
    const std::string path = (folder.path / "plain.txt").string();
    for (auto _ : state) {
        // The first pass creates the file; later passes truncate it and write it again.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            state.SkipWithError("open failed");
            break;
        }
        std::size_t written = 0;
        // write may accept fewer bytes than asked, so the loop resumes at the offset reached. An
        // error or a zero result ends it with written short of the size, which the test below
        // catches.
        while (written < hex.size()) {
            const ssize_t n = ::write(fd, hex.data() + written, hex.size() - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        // fsync runs only if everything was written, and the result is kept so that the descriptor
        // is closed on failure too.
        const bool ok = written == hex.size() && ::fsync(fd) == 0;
        ::close(fd);
        if (!ok) {
            state.SkipWithError("write or fsync failed");
            break;
        }
    }
    // Counts the text, not the hex, which has two digits per byte; the rate thus compares with the
    // other benchmarks.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTextBytes));
}

}  // namespace

BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond);
// Process CPU time: the check of the replaced file runs on a helper thread.
BENCHMARK(BM_SaveDocument)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
// Without UseRealTime the iteration count and byte rate follow the CPU time of the benchmark
// thread; waiting for the disk shows in the wall-clock column.
BENCHMARK(BM_PlainWriteAndFsync)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndSaveDocument)->Unit(benchmark::kMillisecond);
