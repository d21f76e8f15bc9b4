#pragma once
#include <string>

// What the save-loop helper and the crash test agree on: the key, and the two texts the helper
// saves in turn. Both texts are long enough that a save takes a few milliseconds, so kills land
// in every step of it.
namespace SaveLoop {

inline const std::string key = "Crash-test-key16";

inline std::string text(int which) {
    std::string text;
    const std::string line = which % 2 == 0 ? "first text, line " : "SECOND TEXT, LINE ";
    for (int i = 0; text.size() < 40000; ++i) text += line + std::to_string(i) + "\n";
    return text;
}

}  // namespace SaveLoop
