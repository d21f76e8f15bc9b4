#pragma once
// The editor's font in Dear ImGui's atlas: the monospace font at the pixel size the zoom asks for
// (built at that size, so zoomed text is as sharp as at 25 px), with the fallback fonts merged in
// for the characters it lacks. The atlas starts with Latin-1 and a few marks only; a character
// the editor draws and the font lacks is reported through want(), and its glyph is added before
// the next frame, so a script is rasterised as it is shown, never a whole CJK atlas at start.
// A fallback font is read only once the fonts before it lack a character the atlas is to hold:
// a vault that shows Latin text never holds the CJK and symbol fonts' megabytes (the atlas keeps
// a copy of each font it builds from, too).
//
// The wanted characters tell which characters a text holds: they are kept on the program's
// wiped heap, wiped at lock (forget), and the atlas is built again without them.
//
// Everything here runs on the frame thread, and the atlas changes only between frames (prepare,
// before ImGuiSfml::update begins the next one).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "ui/GlyphWants.h"

class ImGuiSfml;

class EditorFonts : public GlyphWants {
public:
    // The editor's size at zoom 1, and the sizes a zoom is held between: the zoom has no bounds
    // of its own, and ImGui builds no font of zero pixels (nor one whose atlas would not fit).
    static constexpr float basePixels = 25.f;
    static constexpr float smallestPixels = 5.f;
    static constexpr float largestPixels = 150.f;
    // More wanted characters than this and the set starts again from what is shown next.
    static constexpr std::size_t mostWanted = 4096;

    // primary: the monospace font; fallbacks: asked in their order for what it lacks. Reads
    // the first that can be read now, each later one once a character needs it (a missing or
    // damaged one is left out, as ImGuiSfml::addFont does).
    EditorFonts(const std::string& primary, const std::vector<std::string>& fallbacks);
    EditorFonts(const EditorFonts&) = delete;
    EditorFonts& operator=(const EditorFonts&) = delete;
    ~EditorFonts() override;

    // A character the editor is about to draw and the font has no glyph for.
    void want(char32_t codePoint) override;
    // Wants each character of utf8 the font lacks (a title, a short text).
    void wantMissing(std::string_view utf8);
    // Between frames: builds the atlas again when the size (held between the smallest and the
    // largest) changed or characters were wanted, and uploads it through imgui. True when it did.
    bool prepare(ImGuiSfml& imgui, float pixels);
    // At lock: wipes the wanted characters; the next prepare (the next frame) builds the atlas
    // without their glyphs and wipes the ranges that named them.
    void forget();

    // The font the editor draws with, at pixels(); null before the first prepare or without a
    // readable primary font.
    [[nodiscard]] ImFont* font() const { return built; }
    [[nodiscard]] float pixels() const { return builtPixels; }
    // The characters wanted so far beyond the base set.
    [[nodiscard]] std::size_t wantedCount() const { return wanted.size(); }
    // Atlas builds so far (for the start-up and zoom measures).
    [[nodiscard]] int builds() const { return buildCount; }
    // The font files read so far (the primary first), and their bytes.
    [[nodiscard]] std::size_t filesRead() const;
    [[nodiscard]] std::size_t bytesRead() const;

private:
    struct FontFile {
        std::string path;
        std::string name;  // the file's name, for the atlas's font name
        std::string bytes;  // empty until read, and for a file that can't be used
        bool tried = false;
    };
    // Reads file once; true when it holds a font the atlas can use.
    static bool read(FontFile& file);
    // Reads fallbacks, in their order, while a character of ranges is in none of the fonts read.
    void readFontsFor(const ImVector<ImWchar>& ranges);
    void rebuild(ImGuiSfml& imgui, float pixels);
    void wipeWanted();
    void wipeRanges();

    std::vector<FontFile> files;  // the primary first; the atlas copies those read at each build
    std::vector<char32_t> wanted;  // sorted, no repeats
    bool wantedChanged = false;
    ImVector<ImWchar> ranges;  // the atlas keeps a pointer to them until its next build
    ImFont* built = nullptr;
    float builtPixels = 0.f;
    int buildCount = 0;
};
