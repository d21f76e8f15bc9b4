#pragma once
#include <string>

#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/RenderTarget.hpp>

#include "ui/FallbackText.h"

class FallbackFonts;

// One line on the tool bar of the unlocked vault that tells the user what became of their last
// action on a document: that it was saved, or why it was not; why a file did not open. The same
// events still go to standard output and error; this is the part the user sees.
class StatusLine {
public:
    enum class Tone { done, failed };

    // Characters of a message that the line's font lacks come from fallbacks, which must outlive it.
    explicit StatusLine(const FallbackFonts& fallbacks);
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    void report(Tone tone, const std::string& message);
    void done(const std::string& message) { report(Tone::done, message); }
    void failed(const std::string& message) { report(Tone::failed, message); }

    [[nodiscard]] const std::string& message() const { return text; }
    [[nodiscard]] Tone tone() const { return currentTone; }

    // Drawn on the tool bar, right of its icons; x is where the line starts.
    void draw(sf::RenderTarget& target, float x);

    sf::Font font;
    FallbackText line;

private:
    std::string text;
    Tone currentTone = Tone::done;
};
