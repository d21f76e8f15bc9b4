/*
 * Runs a panel that asks for a donation and opens a web page from its button. The constructor sets
 * pictures and texts once; after that update moves the items each frame, either to their places or
 * to parked positions, and draw paints them where update left them. Whether the panel is open is
 * kept in the shared ContentPanels, not here, so other code can close it.
 */
#include "tools/DonatePanel.h"

#include "Settings.h"
#include "ui/ContentPanels.h"
#include "ui/Frame.h"
#include "ui/Pictures.h"
#include "ui/Keystrokes.h"
#include "ui/Pointer.h"
#include "ui/Shown.h"
#include "platform/ShellLauncher.h"
#include "ui/SharpText.h"

namespace {

constexpr float parkedClose = Parked::far;
constexpr float parkedFar = Parked::farther;


}  // namespace

const char* const DonatePanel::bodyString =
    "-Thank you for considering a donation even though my services are free!\n"
    " Your support can make a real difference in helping me continue develpoing\n"
    " this software. I deeply appreciate your generosity!\n"
    "\n"
    "-Where is your money be going?\n"
    " To help me achieve my goal into creating this piece of software, alone, I will\n"
    " be needing the funds to help me cover my electricity expences from my\n"
    " computer. I also need to cover the time spent for research, development /\n"
    " manufacturin and advertising the software.";

DonatePanel::DonatePanel(ShellLauncher& shell, const Pictures& pictures)
    : entry(pictures, Picture::donateTile, font, "Donate", 60.f), shell(&shell) {
    // font is declared before entry, so it already exists when entry's caption is set up with it,
    // and the glyphs loaded here reach that caption. The path is relative to the working
    // directory.
    font.loadFromFile("src/Fonts/thick3.ttf");

    pictures.put(closeButton, Picture::close);
    pictures.put(donateButton, Picture::donateButton, SheetFrame::normal);

    const struct {
        sf::Text& text;
        const char* string;
        unsigned size;
        sf::Color colour;
    } texts[] = {
        {heading, "Support the developer", 35, sf::Color(255, 255, 255, 255)},
        {body, bodyString, 20, sf::Color(255, 255, 255, 210)},
    };
    for (const auto& t : texts) setUpText(t.text, font, t.string, t.size, t.colour);
}

void DonatePanel::update(const Frame& frame, Keystrokes& keys, ContentPanels& panels) {
    const sf::RectangleShape& pointerRect = frame.pointerRect;
    bool& donateOpen = panels.donateOpen;

    // donateOpen refers into panels, so what open sets there is seen by the check below in the
    // same frame.
    if (entry.pressed(frame) && !donateOpen) panels.open(ContentPanels::donate);

    if (!donateOpen) {
        closeButton.setPosition(parkedClose, parkedClose);
        heading.setPosition(parkedFar, parkedClose);
        body.setPosition(parkedFar, parkedClose);
        donateButton.setPosition(parkedFar, parkedClose);
        return;
    }

    const sf::Vector2i size = frame.windowSize();
    // Placed before its press test, as the closed panel left it parked.
    closeButton.setPosition(static_cast<float>(size.x - 50), 40.f);
    // Closing takes effect on the next frame; this one still runs as open.
    if (frame.pressedOn(closeButton) || keys.take(sf::Keyboard::Escape)) donateOpen = false;

    // Middle of the area right of x = 280: a width of 1280 gives 780.
    const float contentCentre = static_cast<float>((size.x + 280) / 2);
    // Measured from the current text; the extra 20 puts its middle that far left of contentCentre.
    heading.setOrigin(heading.getLocalBounds().width / 2.f + 20.f, 0.f);
    heading.setPosition(contentCentre, 150.f);
    body.setOrigin(body.getLocalBounds().width / 2.f + 15.f, 0.f);
    body.setPosition(contentCentre, 250.f);
    donateButton.setPosition(static_cast<float>(size.x / 2 + 20), 550.f);

    const bool overButton = hits(pointerRect, donateButton);
    showFrame(donateButton, overButton ? SheetFrame::hover : SheetFrame::normal);
    // One page per press: each opened page is a new browser tab.
    if (frame.pressedOn(donateButton)) shell->openWebPage(Settings::donationPageAddress);
}

// Expects update to have placed the items; the entry is drawn with the panel closed too.
void DonatePanel::draw(const Frame& frame) {
    sf::RenderWindow& window = frame.window;
    entry.draw(window, frame.pointerRect, static_cast<float>(frame.windowSize().y));
    drawEachShown(window, heading, body, donateButton, closeButton);
}
