#include "ui/StatusLine.h"

#include "ui/DisplayText.h"

namespace {

// The vault's turquoise for what went well, a soft red of the same palette for what did not.
const sf::Color doneColour(26, 188, 156, 255);
const sf::Color failedColour(231, 76, 60, 255);
constexpr unsigned characterSize = 15;
constexpr float lineY = 6.f;

}  // namespace

StatusLine::StatusLine(const FallbackFonts& fallbacks) {
    static_cast<void>(font.loadFromFile("src/Fonts/thick3.ttf"));
    line.setFont(font, fallbacks);
    line.setCharacterSize(characterSize);
    line.setFillColor(doneColour);
}

void StatusLine::report(Tone tone, const std::string& message) {
    text = message;
    currentTone = tone;
    // File names are bytes; shown the way the file list shows them, on the one line.
    line.setString(displayLine(message));
    line.setFillColor(tone == Tone::done ? doneColour : failedColour);
}

void StatusLine::draw(sf::RenderTarget& target, float x) {
    if (text.empty()) return;
    line.setPosition(x, lineY);
    target.draw(line);
}
