#include "tools/DonatePanel.h"

#include "Settings.h"
#include "ui/ContentPanels.h"
#include "ui/Frame.h"
#include "ui/Pointer.h"
#include "platform/ShellLauncher.h"
#include "ui/SharpText.h"

namespace {

constexpr float parkedClose = Parked::far;
constexpr float parkedFar = Parked::farther;

const sf::IntRect buttonFrame(0, 0, 520, 157);
const sf::IntRect buttonHoverFrame(520, 0, 520, 157);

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

DonatePanel::DonatePanel(ShellLauncher& shell) : entry("src/Textures/donate.png", font, "Donate", 60.f), shell(&shell) {
    const char* const files[textureCount] = {"src/Textures/exitButton.png", "src/Textures/donateButton.png"};
    for (int i = 0; i < textureCount; ++i) textures[i].loadFromFile(files[i]);
    font.loadFromFile("src/Fonts/thick3.ttf");

    closeButton.setTexture(textures[exitTexture]);
    donateButton.setTexture(textures[buttonTexture]);
    donateButton.setTextureRect(buttonFrame);
    closeButton.setScale(0.2f, 0.2f);
    donateButton.setScale(0.4f, 0.4f);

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

void DonatePanel::update(const Frame& frame, ContentPanels& panels) {
    const sf::RectangleShape& pointerRect = frame.pointerRect;
    bool& donateOpen = panels.donateOpen;

    if (entry.pressed(frame) && !donateOpen) panels.open(ContentPanels::donate);

    if (!donateOpen) {
        closeButton.setPosition(parkedClose, parkedClose);
        heading.setPosition(parkedFar, parkedClose);
        body.setPosition(parkedFar, parkedClose);
        donateButton.setPosition(parkedFar, parkedClose);
        return;
    }

    const sf::Vector2i size = frame.windowSize();
    closeButton.setPosition(static_cast<float>(size.x - 50), 40.f);
    // Closing takes effect on the next frame; this one still runs as open.
    if (frame.pressedOn(closeButton)) donateOpen = false;

    const float contentCentre = static_cast<float>((size.x + 280) / 2);
    heading.setOrigin(heading.getLocalBounds().width / 2.f + 20.f, 0.f);
    heading.setPosition(contentCentre, 150.f);
    body.setOrigin(body.getLocalBounds().width / 2.f + 15.f, 0.f);
    body.setPosition(contentCentre, 250.f);
    donateButton.setPosition(static_cast<float>(size.x / 2 + 20), 550.f);

    const bool overButton = hits(pointerRect, donateButton);
    donateButton.setTextureRect(overButton ? buttonHoverFrame : buttonFrame);
    // One page per press: each opened page is a new browser tab.
    if (frame.pressedOn(donateButton)) shell->openWebPage(Settings::donationPageAddress);
}

void DonatePanel::draw(const Frame& frame) {
    sf::RenderWindow& window = frame.window;
    entry.draw(window, frame.pointerRect, static_cast<float>(frame.windowSize().y));
    const sf::Drawable* const items[] = {&heading, &body, &donateButton, &closeButton};
    for (const sf::Drawable* item : items) drawSharp(window, *item);
}
