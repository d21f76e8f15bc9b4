#pragma once
// A secret drawn on screen (a password field with its eye open, the generated password) with no
// copy the vault can't wipe. An sf::Text keeps its characters in an sf::String, and setting a
// shorter string copies it over the longer one in place, so the old tail stays behind; this one
// never holds the characters in an SFML or library type. It lays them out on one line as
// sf::Text does (same glyphs, kerning and advances, so it looks exactly the same) and draws each
// as a quad from its font's glyph texture, into vertices kept in SecretBytes.
//
// What still names the characters, and how it goes: the copy shown and the vertices (a quad
// names its glyph by its place in the texture) are overwritten by the next show() and by
// forget(); the font's glyph cache names which characters were drawn, so the font is the text's
// own and forget() loads it again, dropping the cache.
#include <cstddef>
#include <string>
#include <string_view>

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Drawable.hpp>
#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/Transformable.hpp>
#include <SFML/Graphics/Vertex.hpp>

#include "platform/SecretBytes.h"

class SecretText : public sf::Drawable, public sf::Transformable {
public:
    // The text's own font; false when it could not be loaded (nothing is drawn then).
    bool loadFont(const std::string& file);
    void setCharacterSize(unsigned size);
    void setFillColor(const sf::Color& colour);

    // Shows characters (each byte is a code point below 256, as the password fields keep them;
    // the generator's are ASCII) followed by trail, which is no secret (the caret "_").
    // Unchanged characters and trail lay nothing out again.
    void show(const SecretBytes& characters, std::string_view trail = {});
    // Overwrites what it shows and the glyph quads, and forgets the font's glyphs.
    void forget();

    // The characters shown now, without the trail.
    [[nodiscard]] const SecretBytes& shown() const { return characters; }
    [[nodiscard]] const std::string& trail() const { return trailing; }
    [[nodiscard]] std::size_t vertexCount() const { return count; }
    [[nodiscard]] const sf::Font& getFont() const { return font; }
    [[nodiscard]] unsigned getCharacterSize() const { return characterSize; }
    // As sf::Text's: the box of the glyphs in the text's own coordinates, and placed.
    [[nodiscard]] sf::FloatRect getLocalBounds() const { return bounds; }
    [[nodiscard]] sf::FloatRect getGlobalBounds() const { return getTransform().transformRect(bounds); }

private:
    void draw(sf::RenderTarget& target, sf::RenderStates states) const override;
    void layOut();
    [[nodiscard]] const sf::Vertex* vertexData() const;

    sf::Font font;
    std::string fontFile;
    bool fontLoaded = false;
    unsigned characterSize = 30;
    sf::Color fillColour = sf::Color::White;
    SecretBytes characters;
    std::string trailing;
    // count sf::Vertex objects, six per drawn glyph, made in place in these bytes.
    SecretBytes vertices;
    std::size_t count = 0;
    sf::FloatRect bounds;
};
