#pragma once
// Small string tests shared by the subsystems.
#include <string>

[[nodiscard]] inline bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// ASCII letters compared without case, every other byte as it is: file endings, which Windows
// matches without case and cameras and Windows machines write in capitals.
[[nodiscard]] inline bool sameIgnoringAsciiCase(char a, char b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
}

[[nodiscard]] inline bool endsWithIgnoringCase(const std::string& text, const std::string& ending) {
    if (text.size() < ending.size()) return false;
    const std::size_t start = text.size() - ending.size();
    for (std::size_t i = 0; i < ending.size(); ++i) {
        if (!sameIgnoringAsciiCase(text[start + i], ending[i])) return false;
    }
    return true;
}

[[nodiscard]] inline bool containsIgnoringCase(const std::string& text, const std::string& part) {
    if (part.size() > text.size()) return false;
    for (std::size_t start = 0; start + part.size() <= text.size(); ++start) {
        std::size_t i = 0;
        while (i < part.size() && sameIgnoringAsciiCase(text[start + i], part[i])) ++i;
        if (i == part.size()) return true;
    }
    return false;
}
