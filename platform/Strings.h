#pragma once
// Small string tests shared by the subsystems.
#include <string>

[[nodiscard]] inline bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}
