#include "platform/Screen.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

float usableScale(float raw) {
    if (!(raw > 0.f) || !std::isfinite(raw)) return 1.f;
    const float clamped = raw < 1.f ? 1.f : raw > 4.f ? 4.f : raw;
    return std::round(clamped * 4.f) / 4.f;
}

namespace {

// A positive number spelled whole, or 0.
float numberIn(const std::string& text) {
    if (text.empty()) return 0.f;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
    return end != nullptr && *end == '\0' && value > 0.f ? value : 0.f;
}

// The value of one resource ("Xft.dpi") in the resource manager string, or empty.
std::string resourceValue(const std::string& resources, const std::string& name) {
    std::istringstream lines(resources);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || line.compare(0, colon, name) != 0) continue;
        const std::size_t value = line.find_first_not_of(" \t", colon + 1);
        return value == std::string::npos ? std::string() : line.substr(value);
    }
    return {};
}

}  // namespace

float desktopScale(const std::string& gdkScale, const std::string& qtScale, const std::string& resources) {
    if (const float gdk = numberIn(gdkScale); gdk > 0.f) return usableScale(gdk);
    if (const float qt = numberIn(qtScale); qt > 0.f) return usableScale(qt);
    if (const float dpi = numberIn(resourceValue(resources, "Xft.dpi")); dpi > 0.f) return usableScale(dpi / 96.f);
    return 1.f;
}
