// A child process saves a document in a loop and is killed with SIGKILL at random moments. After
// each kill the document must decrypt to one of the two texts it saves and to nothing else, a
// temporary file the killed save left must not be listed by the file browser, and the next save
// must clean it up.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "browser/Listing.h"
#include "crypto/DocumentCipher.h"
#include "documents/OpenDocument.h"
#include "fault/SaveLoop.h"
#include "platform/DirectoryLister.h"
#include "platform/DurableFile.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Rounds of the test. Being even, it has the save after each kill write either text 100 times.
constexpr int kills = 200;
const unsigned char zeroIv[16] = {};

// Returns the empty string when decryption fails. The caller has no separate error to look at: it
// only compares the result with the two texts the loop saves.
std::string documentText(const fs::path& path) {
    std::string plaintext;
    StreamCapture quiet(std::cerr);
    if (!decryptedText(zeroIv, readFile(path), plaintext, SaveLoop::key)) return "";
    return plaintext;
}

// Saves through the same OpenDocument path the program uses, but in the test's own process, with
// the key and IV that documentText reads back with.
SaveOutcome saveAs(const fs::path& path, const std::string& text, EditorBuffer& buffer) {
    OpenDocument doc;
    doc.path = path.string();
    if (!buffer.assign(text)) return {};
    doc.saveRequested = true;
    StreamCapture out(std::cout);
    return doc.save(SaveLoop::key, zeroIv, buffer);
}

// Starts the save loop on path; returns its process id once it is about to save, or -1.
pid_t startSaveLoop(const fs::path& path) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    // If execl fails, _exit(127) closes the child's end of the pipe without running the copied
    // process's exit handlers, and the parent sees end of file at once.
    if (pid == 0) {
        ::dup2(ready[1], STDOUT_FILENO);
        ::close(ready[0]);
        ::close(ready[1]);
        ::execl(LARKVANE_SAVE_LOOP, LARKVANE_SAVE_LOOP, path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    // Ten seconds at most for one byte from the child. End of file also makes poll return 1, but
    // read then gives 0, so a child that died early does not count as started. This relies on the
    // parent having closed its own write end first.
    pollfd waiting{ready[0], POLLIN, 0};
    char byte = 0;
    const bool started = pid > 0 && ::poll(&waiting, 1, 10000) == 1 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    // A child that stayed silent is killed and reaped here, since the caller gets only -1 and
    // could not do it.
    if (!started && pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return started ? pid : -1;
}

TEST(CrashConsistency, AKilledSaveLeavesTheOldOrTheNewTextAndTheNextSaveCleansUp) {
    // mkdtemp replaces the X's in place, so the pattern must be a writable string; afterwards it
    // holds the folder's real name.
    std::string pattern = (fs::temp_directory_path() / "larkvane-crash-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path document = dir / "notes.txt";
    const std::string texts[2] = {SaveLoop::text(0), SaveLoop::text(1)};
    EditorBuffer buffer;

    // Kills spread over three saves' time, however fast this machine saves.
    const auto started = std::chrono::steady_clock::now();
    // These two saves also put a complete document in place, so even a kill before the loop's
    // first save finds a valid text.
    ASSERT_TRUE(saveAs(document, texts[0], buffer).saved);
    ASSERT_TRUE(saveAs(document, texts[1], buffer).saved);
    const auto perSave = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - started) / 2;
    // Two saves taking 8000 us together give perSave 4000 and delays of 0 to 12000 us. Below 334
    // us a save, the floor of 1000 us applies.
    const long longestDelay = std::max<long>(1000, 3 * perSave.count());

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> delay(0, longestDelay);
    const auto lister = makeSystemDirectoryLister();
    int survived = 0, leftTemporaries = 0, outlivedNextSave = 0, foundFirst = 0, foundSecond = 0, failures = 0;

    for (int kill = 0; kill < kills; ++kill) {
        const pid_t pid = startSaveLoop(document);
        ASSERT_GT(pid, 0) << "the save loop did not start: " << LARKVANE_SAVE_LOOP;
        // Counted from the child's ready byte, so its start-up time does not use up the delay.
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::vector<std::string> faults;
        // A normal exit means the kill struck no running save loop, so the round proves nothing
        // and counts as a fault.
        if (!WIFSIGNALED(status)) faults.push_back("the save loop ended by itself");

        // Read after waitpid, when the child can no longer write, and before the next save
        // replaces the evidence.
        const std::string text = documentText(document);
        if (text == texts[0]) {
            ++foundFirst;
        } else if (text == texts[1]) {
            ++foundSecond;
        } else {
            faults.push_back("the document holds neither text (" + std::to_string(text.size()) + " characters)");
        }

        std::vector<DirectoryItem> items;
        if (!lister->list(dir.string(), items)) faults.push_back("the folder can't be listed");
        bool temporaryLeft = false;
        for (const DirectoryItem& item : items) {
            if (item.name == "notes.txt" || item.name == "." || item.name == "..") continue;
            // A leftover temporary is only counted, as a kill may well leave one; being shown by
            // the browser is the fault.
            temporaryLeft = temporaryLeft || DurableFile::isTemporaryNameOf(item.name, document.string());
            if (classifyItem(item).has_value()) faults.push_back(item.name + " is listed");
        }
        leftTemporaries += temporaryLeft ? 1 : 0;

        // Round 0 saves the first text, round 1 the second, and so on, so the old content a kill
        // may leave alternates too.
        const std::string next = texts[kill % 2];
        const SaveOutcome saved = saveAs(document, next, buffer);
        if (!saved.saved) faults.push_back("the next save failed: " + saved.message);
        if (documentText(document) != next) faults.push_back("the next save's text is not in the document");
        // Unlike the browser's list, this one includes hidden files, so a leftover temporary shows
        // up here.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        if (names != std::vector<std::string>{"notes.txt"}) {
            faults.push_back("the next save left other files");
            outlivedNextSave += temporaryLeft ? 1 : 0;
        }

        if (faults.empty()) {
            // Only the first five failing rounds are described; later ones still lower survived
            // and fail the final check.
            ++survived;
        } else if (++failures <= 5) {
            std::string all;
            for (const std::string& f : faults) all += "\n  " + f;
            ADD_FAILURE() << "kill " << kill << ":" << all;
        }
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);

    std::printf("\nCrash consistency (seed %u, kills within %ld us): %d of %d kills survived; the document held "
                "the first text %d times and the second %d times; %d kills left a temporary file, %d of them still "
                "there after the next save\n",
                seed, longestDelay, survived, kills, foundFirst, foundSecond, leftTemporaries, outlivedNextSave);
    std::fflush(stdout);
    EXPECT_EQ(survived, kills) << "seed " << seed;
}

}  // namespace
