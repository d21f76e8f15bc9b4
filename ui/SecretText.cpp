/*
 * Turns secret characters and a plain trail into textured triangles held as raw bytes. Changing
 * the font, size, colour or text rebuilds all the vertices through layOut(), and draw() only
 * submits what the last layout left. The vertex count and the bytes change together, since the
 * count is what tells draw() how much of the storage holds real vertices. A font must be loaded
 * before anything is laid out; text shown earlier appears once loadFont() succeeds.
 */
#include "ui/SecretText.h"

#include <algorithm>
#include <new>

#include <SFML/Graphics/Glyph.hpp>
#include <SFML/Graphics/RenderTarget.hpp>

namespace {

constexpr std::size_t verticesPerGlyph = 6;

// These characters get no quad. The count that sizes the vertex storage and the loop that fills it
// both rely on this one test, so they must agree.
bool isBlank(sf::Uint32 c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r'; }

}  // namespace

bool SecretText::loadFont(const std::string& file) {
    fontFile = file;
    fontLoaded = font.loadFromFile(file);
    layOut();
    return fontLoaded;
}

void SecretText::setCharacterSize(unsigned size) {
    if (size == characterSize) return;
    characterSize = size;
    layOut();
}

// The colour is stored in each vertex, so a new one needs a new layout.
void SecretText::setFillColor(const sf::Color& colour) {
    if (colour == fillColour) return;
    fillColour = colour;
    layOut();
}

void SecretText::show(const SecretBytes& shown, std::string_view trail) {
    // Callers may pass the same text every frame; only a change in the characters or the trail
    // costs a layout.
    if (characters.equals(shown) && trailing == trail) return;
    characters.assign(shown);
    trailing.assign(trail.data(), trail.size());
    layOut();
}

// The size, colour and font file name stay, so a later show() lays out again with the reloaded
// font.
void SecretText::forget() {
    characters.clear();
    trailing.clear();
    vertices.clear();
    count = 0;
    bounds = sf::FloatRect();
    // Dropping the font's pages drops the glyphs it made for the characters shown.
    if (!fontFile.empty()) fontLoaded = font.loadFromFile(fontFile);
}

const sf::Vertex* SecretText::vertexData() const {
    // The vertices were constructed in place in char storage; launder gives a pointer through
    // which those objects may be read.
    return std::launder(reinterpret_cast<const sf::Vertex*>(vertices.data()));
}

// sf::Text's layout for one line of regular text without outline: each glyph's quad with a
// pixel of padding, kerning between neighbours, whitespace advancing the pen only.
void SecretText::layOut() {
    vertices.clear();
    count = 0;
    bounds = sf::FloatRect();
    if (!fontLoaded) return;

    const std::size_t total = characters.size() + trailing.size();
    // Reads characters and trail as one run without joining them in another buffer. The cast
    // through unsigned char keeps bytes above 127 from turning negative and becoming huge code
    // points.
    const auto at = [&](std::size_t i) -> sf::Uint32 {
        return i < characters.size() ? static_cast<unsigned char>(characters.data()[i])
                                     : static_cast<unsigned char>(trailing[i - characters.size()]);
    };
    if (total == 0) return;

    std::size_t glyphs = 0;
    // Counting first lets the storage be sized once, before its address is taken: "ab c" with
    // trail "_" has 4 glyphs, so 24 vertices.
    for (std::size_t i = 0; i < total; ++i) glyphs += isBlank(at(i)) ? 0 : 1;
    vertices.resize(glyphs * verticesPerGlyph * sizeof(sf::Vertex));
    char* storage = vertices.data();

    const float whitespaceWidth = font.getGlyph(U' ', characterSize, false).advance;
    const float y = static_cast<float>(characterSize);
    float x = 0.f;
    // The minimums start at the character size and the maximums at 0, to be widened by each
    // character.
    float minX = y, minY = y, maxX = 0.f, maxY = 0.f;
    sf::Uint32 previous = 0;
    for (std::size_t i = 0; i < total; ++i) {
        const sf::Uint32 c = at(i);
        // Skipped before previous is updated, so it neither moves the pen nor breaks the kerning
        // pair around it.
        if (c == U'\r') continue;
        x += font.getKerning(previous, c, characterSize);
        previous = c;
        if (isBlank(c)) {
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            // A tab advances four spaces; a newline advances nothing, and the text stays on its
            // line.
            x += c == U'\t' ? whitespaceWidth * 4 : (c == U'\n' ? 0.f : whitespaceWidth);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
            continue;
        }
        const sf::Glyph& glyph = font.getGlyph(c, characterSize, false);
        const float padding = 1.f;
        const float left = glyph.bounds.left - padding;
        const float top = glyph.bounds.top - padding;
        const float right = glyph.bounds.left + glyph.bounds.width + padding;
        const float bottom = glyph.bounds.top + glyph.bounds.height + padding;
        const float u1 = static_cast<float>(glyph.textureRect.left) - padding;
        const float v1 = static_cast<float>(glyph.textureRect.top) - padding;
        const float u2 = static_cast<float>(glyph.textureRect.left + glyph.textureRect.width) + padding;
        const float v2 = static_cast<float>(glyph.textureRect.top + glyph.textureRect.height) + padding;
        // Two triangles sharing the diagonal from top right to bottom left.
        const sf::Vertex quad[verticesPerGlyph] = {
            {{x + left, y + top}, fillColour, {u1, v1}},     {{x + right, y + top}, fillColour, {u2, v1}},
            {{x + left, y + bottom}, fillColour, {u1, v2}},  {{x + left, y + bottom}, fillColour, {u1, v2}},
            {{x + right, y + top}, fillColour, {u2, v1}},    {{x + right, y + bottom}, fillColour, {u2, v2}},
        };
        for (const sf::Vertex& vertex : quad) new (storage + count++ * sizeof(sf::Vertex)) sf::Vertex(vertex);

        // The box uses the glyph's bounds without the padding.
        minX = std::min(minX, x + glyph.bounds.left);
        maxX = std::max(maxX, x + glyph.bounds.left + glyph.bounds.width);
        minY = std::min(minY, y + glyph.bounds.top);
        maxY = std::max(maxY, y + glyph.bounds.top + glyph.bounds.height);
        x += glyph.advance;
    }
    bounds = sf::FloatRect(minX, minY, maxX - minX, maxY - minY);
}

void SecretText::draw(sf::RenderTarget& target, sf::RenderStates states) const {
    if (count == 0) return;
    states.transform *= getTransform();
    // Glyph pages are kept per character size, so this must be the size the quads were laid out
    // with.
    states.texture = &font.getTexture(characterSize);
    target.draw(vertexData(), count, sf::Triangles, states);
}
