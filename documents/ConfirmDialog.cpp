#include "documents/ConfirmDialog.h"

#include <algorithm>

#include "ui/Frame.h"
#include "ui/Keystrokes.h"
#include "ui/Style.h"
#include "ui/SharpText.h"

namespace {

const sf::Vector2f parked(Parked::far, Parked::far);
// The tool bar's button: 156 by 47 pixels.
constexpr float buttonWidth = 156.f;
constexpr unsigned questionSize = 25;
constexpr unsigned smallestQuestionSize = 14;
// The question starts where the delete dialog's title does and keeps inside the frame.
constexpr float questionLeft = -100.f;
constexpr float questionRoom = 420.f;

// Left edges of the buttons, from the panel's position, for one, two or three of them. Two sit
// where the delete dialog's do; one is centred in the frame; three share the row.
constexpr float buttonOffsets[ConfirmDialog::maxButtons][ConfirmDialog::maxButtons] = {
    {22.f, 0.f, 0.f},
    {-100.f, 150.f, 0.f},
    {-140.f, 22.f, 184.f},
};

}  // namespace

ConfirmDialog::ConfirmDialog(const Style& style) {
    const sf::Font& font = style.font;

    background.setSize(sf::Vector2f(500.f, 350.f));
    background.setOrigin(150.f, 100.f);
    background.setTexture(&style.pictures.texture(Picture::dialog));
    setUpText(question, font, style.fallbacks, "", questionSize, sf::Color::White);
    for (int i = 0; i < maxButtons; ++i) {
        style.pictures.put(buttons[i], Picture::button, SheetFrame::normal);
        setUpText(labels[i], font, "", 20, sf::Color::White);
    }
    park();
}

void ConfirmDialog::open(const sf::String& text, const std::vector<sf::String>& buttonLabels, int enterButton,
                         int escapeButton) {
    buttonCount = static_cast<int>(std::min<std::size_t>(buttonLabels.size(), maxButtons));
    if (buttonCount == 0) return;
    question.setString(text);
    for (int i = 0; i < maxButtons; ++i) labels[i].setString(i < buttonCount ? buttonLabels[i] : sf::String());
    // An index without a button becomes noButton: with two buttons, 2 turns into -1, so that key
    // picks nothing.
    const auto valid = [this](int choice) { return choice >= 0 && choice < buttonCount ? choice : noButton; };
    enterChoice = valid(enterButton);
    escapeChoice = valid(escapeButton);
    // Nothing is placed here: the next active update does the layout.
    opened = true;
}

void ConfirmDialog::close() {
    opened = false;
    park();
}

void ConfirmDialog::park() {
    background.setPosition(parked);
    question.setPosition(parked);
    for (int i = 0; i < maxButtons; ++i) {
        buttons[i].setPosition(parked);
        labels[i].setPosition(parked);
    }
}

void ConfirmDialog::layOut(int width, int height) {
    // For a 1280 by 720 window this is (640, 290); the background's origin of (150, 100) then puts
    // the panel from (490, 190) to (990, 540).
    const sf::Vector2f at(static_cast<float>(width / 2), static_cast<float>(height / 2 - 70));
    background.setPosition(at);
    // A long file name makes the question smaller rather than run out of the frame.
    unsigned size = questionSize;
    // Starts from 25 on each layout, so a shorter question gets the full size back. At 14 the
    // shrinking stops even if the text is still too wide.
    question.setCharacterSize(size);
    while (size > smallestQuestionSize && question.getLocalBounds().width > questionRoom) {
        question.setCharacterSize(--size);
    }
    question.setPosition(at + sf::Vector2f(questionLeft, -35.f));
    for (int i = 0; i < maxButtons; ++i) {
        if (i >= buttonCount) {
            buttons[i].setPosition(parked);
            labels[i].setPosition(parked);
            continue;
        }
        buttons[i].setPosition(at + sf::Vector2f(buttonOffsets[buttonCount - 1][i], 170.f));
        // A label 100 pixels wide starts 28 pixels into the 156 pixel button.
        const float labelWidth = labels[i].getLocalBounds().width;
        labels[i].setPosition(buttons[i].getPosition() + sf::Vector2f((buttonWidth - labelWidth) / 2.f, 12.f));
    }
}

int ConfirmDialog::update(const Frame& frame, Keystrokes& keys, bool active) {
    if (!opened || !active) return noButton;

    const sf::Vector2i size = frame.windowSize();
    layOut(size.x, size.y);
    int chosen = noButton;
    for (int i = 0; i < buttonCount; ++i) {
        const bool over = hits(frame.pointerRect, buttons[i]);
        showFrame(buttons[i], over ? SheetFrame::hover : SheetFrame::normal);
        if (chosen == noButton && frame.pressedOn(buttons[i])) chosen = i;
    }
    // A key that picks nothing here is still this dialog's: nothing under it acts on it.
    const bool enter = keys.take(sf::Keyboard::Enter);
    const bool escape = keys.take(sf::Keyboard::Escape);
    if (chosen == noButton && enter) chosen = enterChoice;
    if (chosen == noButton && escape) chosen = escapeChoice;
    return chosen;
}

void ConfirmDialog::draw(sf::RenderTarget& target) const {
    if (!opened) return;
    target.draw(background);
    for (int i = 0; i < buttonCount; ++i) target.draw(buttons[i]);
    target.draw(question);
    for (int i = 0; i < buttonCount; ++i) drawSharp(target, labels[i]);
}
