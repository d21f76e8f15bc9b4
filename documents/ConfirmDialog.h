#pragma once
// A question over the unlocked vault with one to three buttons, in the tool bar's palette and
// laid out like its delete dialog: the framed panel in the window's middle, the question above,
// the buttons in a row below. A click that begins on a button, or a new press of Enter or Escape,
// picks a button, once per press. The dialog only reports the choice: the caller carries it out
// and closes the dialog, or keeps it open (a choice that failed). Draws with the shared style.
#include <array>
#include <vector>

#include <SFML/Graphics.hpp>

#include "ui/FallbackText.h"
#include "ui/Pointer.h"

struct Frame;
class Keystrokes;
class Style;

class ConfirmDialog {
public:
    static constexpr int maxButtons = 3;
    // No button: a key mapped to it does nothing; update's answer when nothing was chosen.
    static constexpr int noButton = -1;

    // Sprites and texts point into style, which must outlive the dialog.
    explicit ConfirmDialog(const Style& style);
    ConfirmDialog(const ConfirmDialog&) = delete;
    ConfirmDialog& operator=(const ConfirmDialog&) = delete;

    // Shows question with the labelled buttons, left to right (the first maxButtons of them; none
    // leaves the dialog closed). Enter picks enterButton and Escape escapeButton, or noButton.
    void open(const sf::String& question, const std::vector<sf::String>& labels, int enterButton, int escapeButton);
    void close();
    [[nodiscard]] bool isOpen() const { return opened; }

    // While open and active (the caller's gate: its stage and the window's focus) it lays itself
    // out for the window and returns the button chosen in this frame, else noButton. Enter and
    // Escape count as new presses only, so a key held from before the dialog opened is never
    // taken for a choice; a key mapped to a button is taken from keys, for no dialog under this.
    [[nodiscard]] int update(const Frame& frame, Keystrokes& keys, bool active);
    void draw(sf::RenderTarget& target) const;

    // The pieces, public for the tests: what they show and where.
    sf::RectangleShape background;
    FallbackText question;  // names a document
    std::array<sf::Sprite, maxButtons> buttons;
    std::array<sf::Text, maxButtons> labels;
    int buttonCount = 0;

private:
    void layOut(int width, int height);
    void park();

    bool opened = false;
    int enterChoice = noButton;
    int escapeChoice = noButton;
};
