#include "ui/FallbackFonts.h"

#include <fstream>

namespace {

// A noncharacter: no font maps it, so a font draws it with its missing-glyph box.
constexpr char32_t noCharacter = 0xFFFF;

bool readable(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return file.good();
}

bool sameGlyph(const sf::Glyph& a, const sf::Glyph& b) {
    return a.advance == b.advance && a.bounds == b.bounds && a.textureRect.width == b.textureRect.width &&
           a.textureRect.height == b.textureRect.height;
}

}  // namespace

std::vector<std::string> fallbackFontPaths() {
    std::vector<std::string> paths;
    for (const FallbackFontFile& file : fallbackFontFiles) {
        const std::string beside = std::string("src/Fonts/") + file.name;
        if (readable(beside)) {
            paths.push_back(beside);
        } else if (readable(file.systemPath)) {
            paths.emplace_back(file.systemPath);
        }
    }
    return paths;
}

FallbackFonts::FallbackFonts() {
    for (const std::string& path : fallbackFontPaths()) {
        auto font = std::make_unique<sf::Font>();
        if (font->loadFromFile(path)) fonts.push_back(std::move(font));
    }
}

bool FallbackFonts::draws(const sf::Font& font, char32_t c, unsigned size) {
    // Line breaks, tabs and plain ASCII are the program's own fonts' (SFML lays the first two out
    // itself).
    if (c < 0x80) return true;
    // SFML 2.5 can't ask a font whether it maps a character; a glyph that is the font's
    // missing-glyph box in every measure is taken as missing.
    return !sameGlyph(font.getGlyph(c, size, false), font.getGlyph(noCharacter, size, false));
}

const sf::Font& FallbackFonts::fontFor(const sf::Font& primary, char32_t c, unsigned size) const {
    if (draws(primary, c, size)) return primary;
    for (const auto& font : fonts) {
        if (draws(*font, c, size)) return *font;
    }
    return primary;
}
