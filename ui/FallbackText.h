#pragma once
// A text of the user's (a file name, a path, a status message, typed form text) that draws each
// character its font lacks from the fallback fonts. It is laid out as runs, one sf::Text per
// stretch of characters drawn by the same font, side by side on one baseline; a text its own
// font draws whole is one plain sf::Text, so it looks exactly as one. It offers the subset of
// sf::Text the panels use. It keeps the string and its runs' copies, so it is never for a secret:
// those draw through SecretText.
#include <cstddef>
#include <vector>

#include <SFML/Graphics/Drawable.hpp>
#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/Text.hpp>
#include <SFML/Graphics/Transformable.hpp>
#include <SFML/System/String.hpp>

class FallbackFonts;

class FallbackText : public sf::Drawable, public sf::Transformable {
public:
    FallbackText() = default;
    // Characters font lacks come from fallbacks (which must outlive the text); without fallbacks
    // it draws as a plain sf::Text.
    void setFont(const sf::Font& font, const FallbackFonts& fallbacks);
    void setFont(const sf::Font& font);
    void setString(const sf::String& string);
    void setCharacterSize(unsigned size);
    void setFillColor(const sf::Color& colour);
    void setOutlineThickness(float thickness);
    void setStyle(sf::Uint32 style);

    [[nodiscard]] const sf::String& getString() const { return string; }
    [[nodiscard]] const sf::Font* getFont() const { return font; }
    [[nodiscard]] unsigned getCharacterSize() const { return characterSize; }
    [[nodiscard]] const sf::Color& getFillColor() const { return fillColour; }
    [[nodiscard]] sf::FloatRect getLocalBounds() const;
    [[nodiscard]] sf::FloatRect getGlobalBounds() const;
    // Where the character at index begins, as sf::Text::findCharacterPos gives it; the string's
    // size gives the end of the text.
    [[nodiscard]] sf::Vector2f findCharacterPos(std::size_t index) const;
    // The font that draws the character at index (the text's own or a fallback).
    [[nodiscard]] const sf::Font* fontAt(std::size_t index) const;

private:
    void draw(sf::RenderTarget& target, sf::RenderStates states) const override;
    // Splits the string into runs when something changed since the last layout.
    void layOut() const;

    struct Run {
        std::size_t first;  // index of its first character in the string
        std::size_t length;
        sf::Text text;      // placed at the pen's position in the text's own coordinates
    };

    const sf::Font* font = nullptr;
    const FallbackFonts* fallbacks = nullptr;
    sf::String string;
    unsigned characterSize = 30;
    sf::Color fillColour = sf::Color::White;
    float outlineThickness = 0.f;
    sf::Uint32 style = sf::Text::Regular;
    mutable std::vector<Run> runs;
    mutable bool laidOut = false;
};

// Font (with its fallbacks), string, size and fill of a panel's text of the user's in one step.
inline void setUpText(FallbackText& text, const sf::Font& font, const FallbackFonts& fallbacks,
                      const sf::String& string, unsigned size, const sf::Color& colour) {
    text.setFont(font, fallbacks);
    text.setString(string);
    text.setCharacterSize(size);
    text.setFillColor(colour);
}
