// A secret on screen: SecretText looks exactly as the sf::Text it replaces, and leaves nothing of
// a longer secret under a shorter one, nor after it is forgotten, not even the font's glyphs.
#include <gtest/gtest.h>

#include <string>

#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/Text.hpp>

#include "platform/SecretBytes.h"
#include "ui/SecretText.h"

namespace {

// Each byte a code point below 256, as SecretText reads them.
sf::String latin1(const std::string& bytes) {
    sf::String out;
    for (unsigned char c : bytes) out += static_cast<sf::Uint32>(c);
    return out;
}

sf::Image drawnAlone(const sf::Drawable& drawable) {
    sf::RenderTexture target;
    EXPECT_TRUE(target.create(700, 80));
    target.clear(sf::Color::Black);
    target.draw(drawable);
    target.display();
    return target.getTexture().copyToImage();
}

bool samePixels(const sf::Image& a, const sf::Image& b) {
    if (a.getSize() != b.getSize()) return false;
    const std::size_t bytes = 4u * a.getSize().x * a.getSize().y;
    return std::equal(a.getPixelsPtr(), a.getPixelsPtr() + bytes, b.getPixelsPtr());
}

// Pixels a font's glyph page at size holds beyond the small white square every page starts with.
int glyphInk(const sf::Font& font, unsigned size) {
    const sf::Image page = font.getTexture(size).copyToImage();
    int ink = 0;
    for (unsigned y = 0; y < page.getSize().y; ++y)
        for (unsigned x = 0; x < page.getSize().x; ++x) ink += (x >= 2 || y >= 2) && page.getPixel(x, y).a > 0;
    return ink;
}

// Bytes of a secret's storage past its end: a shorter assignment or a clear leaves them zero.
bool restIsZero(const SecretBytes& bytes) {
    for (std::size_t i = bytes.size(); i < bytes.capacity(); ++i) {
        if (bytes.data()[i] != 0) return false;
    }
    return true;
}

}  // namespace

TEST(SecretText, DrawsExactlyAsAnSfTextOfTheSameCharacters) {
    const struct {
        const char* font;
        unsigned size;
        std::string characters;
        const char* trail;
    } cases[] = {
        {"src/Fonts/consolas.ttf", 18, "abc", "_"},
        {"src/Fonts/consolas.ttf", 18, "two words ", "_"},
        {"src/Fonts/consolas.ttf", 18, "Latin-1 \xE9\xFC\xFF\xA7", "_"},
        {"src/Fonts/consolas.ttf", 18, "", "_"},
        {"src/Fonts/thick3.ttf", 30, "Qz7!kLm2@Xw9#Rt4Qz7!kLm2@Xw9#Rt4", ""},
        {"src/Fonts/thick3.ttf", 30, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.characters + c.trail);
        sf::Font font;
        ASSERT_TRUE(font.loadFromFile(c.font));
        SecretText secret;
        ASSERT_TRUE(secret.loadFont(c.font));
        secret.setCharacterSize(c.size);
        secret.setFillColor(sf::Color(26, 188, 156));
        secret.setPosition(20.f, 9.f);
        secret.show(SecretBytes(c.characters), c.trail);
        sf::Text plain(latin1(c.characters + c.trail), font, c.size);
        plain.setFillColor(sf::Color(26, 188, 156));
        plain.setPosition(20.f, 9.f);

        EXPECT_EQ(secret.getLocalBounds(), plain.getLocalBounds());
        EXPECT_EQ(secret.getGlobalBounds(), plain.getGlobalBounds());
        EXPECT_TRUE(samePixels(drawnAlone(secret), drawnAlone(plain)));
    }
}

TEST(SecretText, NothingOfALongerSecretStaysUnderAShorterOneOrAfterItIsForgotten) {
    SecretText secret;
    ASSERT_TRUE(secret.loadFont("src/Fonts/thick3.ttf"));
    const std::string longer = "Qz7!kLm2@Xw9#Rt4Vb8$Np3%Hj6&Cd1*";
    secret.show(SecretBytes(longer));
    ASSERT_EQ(secret.vertexCount(), 6u * longer.size());
    EXPECT_GT(glyphInk(secret.getFont(), 30), 0) << "the font made glyphs for what it showed";

    const std::string shorter = "Mm5^Ff0(Gg2)Ss7-K";
    secret.show(SecretBytes(shorter));
    EXPECT_TRUE(secret.shown().equals(shorter));
    EXPECT_EQ(secret.vertexCount(), 6u * shorter.size());
    EXPECT_TRUE(restIsZero(secret.shown()));

    secret.show(SecretBytes(longer), "_");
    secret.forget();
    EXPECT_TRUE(secret.shown().empty());
    EXPECT_TRUE(secret.trail().empty());
    EXPECT_EQ(secret.vertexCount(), 0u);
    EXPECT_EQ(secret.getLocalBounds(), sf::FloatRect());
    EXPECT_TRUE(restIsZero(secret.shown()));
    EXPECT_EQ(glyphInk(secret.getFont(), 30), 0) << "the glyphs of the forgotten characters are gone";

    // Still usable after it forgot.
    secret.show(SecretBytes("abc"));
    EXPECT_EQ(secret.vertexCount(), 18u);
}
