#pragma once
// The fonts that draw what the program's own fonts lack: Cyrillic, Greek, Hebrew and Arabic
// (DejaVu Sans), Chinese and Japanese (Droid Sans Fallback), Korean (Nanum Gothic), and emoji and
// symbols (Symbola), all from Debian's
// packages. Each is looked for beside the program first (src/Fonts, where the set-up script
// links them and the Windows zip and installer carry them), then in the system's font folder.
// sf::Font rasterises glyphs when they are first drawn, so a font that is never needed costs
// only its open file.
#include <memory>
#include <string>
#include <vector>

#include <SFML/Graphics/Font.hpp>

// Where one fallback font is found.
struct FallbackFontFile {
    const char* name;        // in src/Fonts
    const char* systemPath;  // where its Debian package installs it
};

// In the order they are asked: the first that has a character draws it.
inline constexpr FallbackFontFile fallbackFontFiles[] = {
    {"DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"DroidSansFallbackFull.ttf", "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"},
    {"NanumGothic.ttf", "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"},
    {"Symbola_hint.ttf", "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"},
};

// The paths of the fallback fonts that are there, in their order; a missing one is left out.
[[nodiscard]] std::vector<std::string> fallbackFontPaths();

class FallbackFonts {
public:
    // Opens every fallback font that is there.
    FallbackFonts();
    // Texts point at its fonts.
    FallbackFonts(const FallbackFonts&) = delete;
    FallbackFonts& operator=(const FallbackFonts&) = delete;

    // The font that draws c at size: primary when it has the glyph, else the first fallback that
    // has it, else primary (its missing-glyph box, as a plain text would show).
    [[nodiscard]] const sf::Font& fontFor(const sf::Font& primary, char32_t c, unsigned size) const;
    // font has a glyph of its own for c (not its missing-glyph box).
    [[nodiscard]] static bool draws(const sf::Font& font, char32_t c, unsigned size);

    [[nodiscard]] std::size_t count() const { return fonts.size(); }

private:
    std::vector<std::unique_ptr<sf::Font>> fonts;
};
