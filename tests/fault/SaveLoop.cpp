// Saves one vault document over and over, the two texts of SaveLoop in turn, until it is killed.
// Writes one byte to standard output once it is about to start, so the crash test times its
// kill from there and not from the program's start-up. Usage: save_loop <document path>
#include <unistd.h>

#include <iostream>

#include "documents/OpenDocument.h"
#include "fault/SaveLoop.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: save_loop <document path>\n";
        return 2;
    }
    // A save echoes the cipher text; only the ready byte may reach the test.
    std::cout.rdbuf(nullptr);
    const unsigned char iv[16] = {};
    EditorBuffer buffer;
    OpenDocument doc;
    doc.path = argv[1];
    const std::string texts[2] = {SaveLoop::text(0), SaveLoop::text(1)};
    if (::write(STDOUT_FILENO, "r", 1) != 1) return 1;
    for (unsigned long i = 1;; ++i) {
        if (!buffer.assign(texts[i % 2])) return 1;
        doc.saveRequested = true;
        const SaveOutcome outcome = doc.save(SaveLoop::key, iv, buffer);
        if (!outcome.saved) {
            std::cerr << outcome.message << '\n';
            return 1;
        }
    }
}
