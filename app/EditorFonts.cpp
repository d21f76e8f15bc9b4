#include "app/EditorFonts.h"

#include <algorithm>
#include <utility>

#include <imgui_internal.h>
#include <stb_truetype.h>

#include "app/ImGuiSfml.h"
#include "platform/DurableFile.h"
#include "platform/SecureMemory.h"

namespace {

// Always in the atlas: Latin-1, the bullet of the unsaved mark and the replacement character
// ImGui draws for a glyph no font has. Everything else is added when it is shown.
constexpr ImWchar baseRanges[] = {0x0020, 0x00FF, 0x2022, 0x2022, 0xFFFD, 0xFFFD, 0};

bool inBase(char32_t c) {
    for (const ImWchar* range = baseRanges; range[0] != 0; range += 2) {
        if (c >= range[0] && c <= range[1]) return true;
    }
    return false;
}

std::string fileNameOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Control characters have no glyph in any font: they never call for a fallback.
bool drawable(char32_t c) { return c >= 0x20 && !(c >= 0x7F && c <= 0x9F); }

// Whether a font (checked loadable) maps c to a glyph of its own.
bool maps(const std::string& font, char32_t c) {
    const auto* data = reinterpret_cast<const unsigned char*>(font.data());
    stbtt_fontinfo info;
    if (stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0)) == 0) return false;
    return stbtt_FindGlyphIndex(&info, static_cast<int>(c)) != 0;
}

}  // namespace

EditorFonts::EditorFonts(const std::string& primary, const std::vector<std::string>& fallbacks) {
    std::vector<std::string> paths{primary};
    paths.insert(paths.end(), fallbacks.begin(), fallbacks.end());
    for (const std::string& path : paths) files.push_back(FontFile{path, fileNameOf(path), {}, false});
    // The first font that can be read draws everything it has; the others wait for a character.
    for (FontFile& file : files) {
        if (read(file)) break;
    }
}

bool EditorFonts::read(FontFile& file) {
    constexpr std::size_t largestFont = 64u << 20;
    if (file.tried) return !file.bytes.empty();
    file.tried = true;
    std::string error;
    if (DurableFile::readRegular(file.path, largestFont, file.bytes, error) != DurableFile::ReadResult::read ||
        !ImGuiSfml::loadableFont(file.bytes)) {
        file.bytes.clear();
        file.bytes.shrink_to_fit();
    }
    return !file.bytes.empty();
}

std::size_t EditorFonts::filesRead() const {
    std::size_t count = 0;
    for (const FontFile& file : files) count += file.bytes.empty() ? 0 : 1;
    return count;
}

std::size_t EditorFonts::bytesRead() const {
    std::size_t bytes = 0;
    for (const FontFile& file : files) bytes += file.bytes.size();
    return bytes;
}

void EditorFonts::readFontsFor(const ImVector<ImWchar>& wantedRanges) {
    std::vector<char32_t> missing;
    for (const ImWchar* range = wantedRanges.Data; range != nullptr && range[0] != 0; range += 2) {
        for (char32_t c = range[0]; c <= range[1]; ++c) {
            if (drawable(c)) missing.push_back(c);
        }
    }
    // The files read so far are the first ones: a later file is read only for what all before it lack.
    for (FontFile& file : files) {
        if (missing.empty()) break;
        if (!read(file)) continue;
        missing.erase(std::remove_if(missing.begin(), missing.end(), [&](char32_t c) { return maps(file.bytes, c); }),
                      missing.end());
    }
    if (missing.capacity() != 0) SecureMemory::wipe(missing.data(), missing.capacity() * sizeof(char32_t));
}

EditorFonts::~EditorFonts() {
    wipeWanted();
    wipeRanges();
}

void EditorFonts::wipeWanted() {
    if (!wanted.empty()) SecureMemory::wipe(wanted.data(), wanted.size() * sizeof(char32_t));
    wanted.clear();
}

// The ranges name the characters of a text. The atlas reads them at its builds, so they go only
// when it is built again.
void EditorFonts::wipeRanges() {
    if (ranges.Data != nullptr) SecureMemory::wipe(ranges.Data, static_cast<std::size_t>(ranges.Capacity) * sizeof(ImWchar));
    ranges.clear();
}

void EditorFonts::want(char32_t c) {
    if (c < 0x20 || c > 0x10FFFF || inBase(c)) return;
    const auto at = std::lower_bound(wanted.begin(), wanted.end(), c);
    if (at != wanted.end() && *at == c) return;  // asked before: added, or no font has it
    if (wanted.size() >= mostWanted) {
        // A long read through many scripts: start again from what is shown from now on.
        wipeWanted();
        wanted.push_back(c);
    } else {
        wanted.insert(at, c);
    }
    wantedChanged = true;
}

void EditorFonts::wantMissing(std::string_view utf8) {
    const char* at = utf8.data();
    const char* const end = at + utf8.size();
    while (at < end) {
        unsigned int c = 0;
        const int length = ImTextCharFromUtf8(&c, at, end);
        at += length > 0 ? length : 1;
        if (built == nullptr || built->FindGlyphNoFallback(static_cast<ImWchar>(c)) == nullptr) want(c);
    }
}

bool EditorFonts::prepare(ImGuiSfml& imgui, float pixels) {
    if (filesRead() == 0) return false;
    pixels = std::clamp(pixels, smallestPixels, largestPixels);
    if (built != nullptr && pixels == builtPixels && !wantedChanged) return false;
    rebuild(imgui, pixels);
    return true;
}

void EditorFonts::rebuild(ImGuiSfml& imgui, float pixels) {
    imgui.clearFonts();
    built = nullptr;
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(baseRanges);
    for (const char32_t c : wanted) builder.AddChar(static_cast<ImWchar>(c));
    wipeRanges();
    builder.BuildRanges(&ranges);
    readFontsFor(ranges);
    for (const FontFile& file : files) {
        if (file.bytes.empty()) continue;
        // Each fallback gives only the glyphs the fonts before it lack.
        ImFont* added = imgui.addFontData(file.bytes, file.name, pixels, ranges.Data, built != nullptr);
        if (built == nullptr) built = added;
    }
    imgui.updateFontTexture();
    builtPixels = pixels;
    wantedChanged = false;
    ++buildCount;
}

void EditorFonts::forget() {
    const bool hadWanted = !wanted.empty();
    wipeWanted();
    if (hadWanted) wantedChanged = true;
}
