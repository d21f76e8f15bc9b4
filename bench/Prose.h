#pragma once
// Text for the benchmarks: paragraphs of words, three short ones and a long one in turn, filled
// to a size, so an editor has rows that wrap and rows that don't.
#include <algorithm>
#include <cstddef>
#include <string>

inline std::string prose(std::size_t bytes, int paragraphs) {
    const std::string words[] = {"the", "vault", "keeps", "a", "letter", "written", "slowly", "over", "many",
                                 "quiet", "evenings", "garden", "diary", "river", "winter", "notes"};
    std::string text;
    text.reserve(bytes);
    const std::size_t average = bytes / static_cast<std::size_t>(paragraphs);
    std::size_t word = 0;
    for (int p = 0; p < paragraphs; ++p) {
        // Long paragraphs wrap over two or three rows; the others fill the average up.
        const std::size_t length = p % 4 == 3 ? average * 4 - 3 * (average / 3) : average / 3;
        const std::size_t end = std::min(bytes, text.size() + length) - 1;
        while (text.size() < end) {
            text += words[word++ % 16];
            text += ' ';
        }
        text.resize(end);
        text += '\n';
    }
    return text;
}
