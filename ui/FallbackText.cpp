/*
 * Draws one string as a row of sf::Text runs, each with a single font. Setters that affect the
 * layout only clear laidOut; the measuring and drawing methods call layOut first, which rebuilds
 * the runs if needed. Runs are placed in local coordinates, and the object's own transform is
 * applied on top, so moving the text needs no new layout.
 */
#include "ui/FallbackText.h"
#include "ui/SharpText.h"

#include <algorithm>

#include <SFML/Graphics/RenderTarget.hpp>

#include "ui/FallbackFonts.h"

void FallbackText::setFont(const sf::Font& font_, const FallbackFonts& fallbacks_) {
    font = &font_;
    fallbacks = &fallbacks_;
    laidOut = false;
}

void FallbackText::setFont(const sf::Font& font_) {
    // Fallbacks given earlier stay in use; only the primary font changes.
    font = &font_;
    laidOut = false;
}

void FallbackText::setString(const sf::String& string_) {
    if (string == string_) return;
    string = string_;
    laidOut = false;
}

void FallbackText::setCharacterSize(unsigned size) {
    if (characterSize == size) return;
    characterSize = size;
    laidOut = false;
}

void FallbackText::setFillColor(const sf::Color& colour) {
    fillColour = colour;
    // Colour moves no glyph, so existing runs are recoloured in place and the layout stays valid.
    // Runs built later take fillColour.
    for (Run& run : runs) run.text.setFillColor(colour);
}

void FallbackText::setOutlineThickness(float thickness) {
    outlineThickness = thickness;
    laidOut = false;
}

void FallbackText::setStyle(sf::Uint32 style_) {
    style = style_;
    laidOut = false;
}

void FallbackText::layOut() const {
    if (laidOut) return;
    laidOut = true;
    // Without a font the list stays empty, which the queries below handle as a case of its own.
    runs.clear();
    if (font == nullptr) return;
    const auto fontOf = [this](char32_t c) -> const sf::Font& {
        return fallbacks != nullptr ? fallbacks->fontFor(*font, c, characterSize) : *font;
    };
    const std::size_t size = string.getSize();
    sf::Vector2f pen(0.f, 0.f);
    std::size_t first = 0;
    while (first < size) {
        const sf::Font& runFont = fontOf(string[first]);
        // Fonts are compared by address. If only the third character of four needs a fallback, the
        // runs (first, length) are (0, 2), (2, 1) and (3, 1).
        std::size_t end = first + 1;
        while (end < size && &fontOf(string[end]) == &runFont) ++end;
        Run run{first, end - first, sf::Text()};
        run.text.setFont(runFont);
        run.text.setString(string.substring(first, end - first));
        run.text.setCharacterSize(characterSize);
        run.text.setFillColor(fillColour);
        run.text.setOutlineThickness(outlineThickness);
        run.text.setStyle(style);
        run.text.setPosition(pen);
        // The next run goes on where this one's pen stopped (after its line breaks too).
        pen = run.text.findCharacterPos(run.length);
        runs.push_back(std::move(run));
        first = end;
    }
}

sf::FloatRect FallbackText::getLocalBounds() const {
    layOut();
    if (runs.empty()) return {};
    // The union starts from the first run, not from an empty rectangle, which would stretch the
    // bounds to the origin.
    sf::FloatRect bounds = runs.front().text.getGlobalBounds();
    for (const Run& run : runs) {
        const sf::FloatRect r = run.text.getGlobalBounds();
        const float left = std::min(bounds.left, r.left);
        const float top = std::min(bounds.top, r.top);
        const float right = std::max(bounds.left + bounds.width, r.left + r.width);
        const float bottom = std::max(bounds.top + bounds.height, r.top + r.height);
        bounds = sf::FloatRect(left, top, right - left, bottom - top);
    }
    return bounds;
}

sf::FloatRect FallbackText::getGlobalBounds() const { return getTransform().transformRect(getLocalBounds()); }

sf::Vector2f FallbackText::findCharacterPos(std::size_t index) const {
    layOut();
    if (runs.empty()) return getTransform().transformPoint(0.f, 0.f);
    // An index past the end is treated as the end. No run contains that index, so the loop falls
    // through to the last run's end position.
    index = std::min(index, static_cast<std::size_t>(string.getSize()));
    for (const Run& run : runs) {
        if (index < run.first + run.length) return getTransform().transformPoint(run.text.findCharacterPos(index - run.first));
    }
    const Run& last = runs.back();
    return getTransform().transformPoint(last.text.findCharacterPos(last.length));
}

// Gives null for an index at or past the end, and for a text without a font.
const sf::Font* FallbackText::fontAt(std::size_t index) const {
    layOut();
    for (const Run& run : runs) {
        if (index >= run.first && index < run.first + run.length) return run.text.getFont();
    }
    return nullptr;
}

void FallbackText::draw(sf::RenderTarget& target, sf::RenderStates states) const {
    layOut();
    // states is a copy, so the caller's transform is untouched.
    states.transform *= getTransform();
    for (const Run& run : runs) drawSharp(target, run.text, states);
}
