#pragma once
#include <string>

#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Text.hpp>

// One line on the tool bar of the unlocked vault that tells the user what became of their last
// action on a document: that it was saved, or why it was not; why a file did not open. The same
// events still go to standard output and error; this is the part the user sees.
class StatusLine {
public:
    enum class Tone { done, failed };

    StatusLine();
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
    sf::Text line;

private:
    std::string text;
    Tone currentTone = Tone::done;
};
