#include "tools/DonatePanel.h"

#include "Settings.h"
#include "app/App.h"
#include "app/Pointer.h"

namespace {

constexpr float debounceSeconds = 0.3f;
constexpr float parkedClose = 999999.f;
constexpr float parkedFar = 9999999.f;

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

DonatePanel::DonatePanel(const TimeSource& time) : debounceClock(time) {
    const char* const files[textureCount] = {"src/Textures/donate.png", "src/Textures/toolsSel.png",
                                             "src/Textures/exitButton.png", "src/Textures/donateButton.png"};
    for (int i = 0; i < textureCount; ++i) textures[i].loadFromFile(files[i]);
    font.loadFromFile("src/Fonts/thick3.ttf");

    toolIcon.setTexture(textures[toolTexture]);
    toolHighlight.setTexture(textures[highlightTexture]);
    closeButton.setTexture(textures[exitTexture]);
    donateButton.setTexture(textures[buttonTexture]);
    donateButton.setTextureRect(buttonFrame);
    toolIcon.setScale(0.2f, 0.2f);
    toolHighlight.setScale(0.2f, 0.2f);
    closeButton.setScale(0.2f, 0.2f);
    donateButton.setScale(0.4f, 0.4f);

    const struct {
        sf::Text& text;
        const char* string;
        unsigned size;
        sf::Color colour;
    } texts[] = {
        {toolCaption, "Donate", 15, sf::Color(255, 255, 255, 200)},
        {heading, "Support the developer", 35, sf::Color(255, 255, 255, 255)},
        {body, bodyString, 20, sf::Color(255, 255, 255, 210)},
    };
    for (const auto& t : texts) setUpText(t.text, font, t.string, t.size, t.colour);
}

void DonatePanel::update(App& app, std::int32_t stage, const sf::RectangleShape& pointerRect, bool& generatorOpen,
                         bool& optionsOpen, bool& editorOpen, bool& exportOpen, bool& donateOpen) {
    const bool down = app.leftButtonDown();
    const bool pressStarted = donatePress.started(down);
    if (stage != 2 || !app.hasFocus()) return;

    if (hits(pointerRect, toolHighlight) && down && debounceClock.getElapsedTime().asSeconds() > debounceSeconds &&
        !donateOpen) {
        editorOpen = false;
        generatorOpen = false;
        optionsOpen = false;
        exportOpen = false;
        donateOpen = true;
        debounceClock.restart();
    }

    if (!donateOpen) {
        closeButton.setPosition(parkedClose, parkedClose);
        heading.setPosition(parkedFar, parkedClose);
        body.setPosition(parkedFar, parkedClose);
        donateButton.setPosition(parkedFar, parkedClose);
        return;
    }

    const sf::Vector2i size = app.windowSize();
    closeButton.setPosition(static_cast<float>(size.x - 50), 40.f);
    // Closing takes effect on the next frame; this one still runs as open.
    if (hits(pointerRect, closeButton) && down) donateOpen = false;

    const float contentCentre = static_cast<float>((size.x + 280) / 2);
    heading.setOrigin(heading.getLocalBounds().width / 2.f + 20.f, 0.f);
    heading.setPosition(contentCentre, 150.f);
    body.setOrigin(body.getLocalBounds().width / 2.f + 15.f, 0.f);
    body.setPosition(contentCentre, 250.f);
    donateButton.setPosition(static_cast<float>(size.x / 2 + 20), 550.f);

    const bool overButton = hits(pointerRect, donateButton);
    donateButton.setTextureRect(overButton ? buttonHoverFrame : buttonFrame);
    // One page per press: a short click spans several frames, and each opened page is a new
    // browser tab.
    if (overButton && pressStarted) app.services.shell->openWebPage(Settings::donationPageAddress);
}

void DonatePanel::draw(App& app, const sf::RectangleShape& pointerRect) {
    const float height = static_cast<float>(app.windowSize().y);
    toolIcon.setPosition(5.f, height - 60.f);
    toolCaption.setPosition(70.f, height - 45.f);
    toolHighlight.setPosition(10.f, height - 58.f);

    sf::RenderWindow& window = app.window;
    if (hits(pointerRect, toolHighlight)) window.draw(toolHighlight);
    const sf::Drawable* const items[] = {&toolIcon, &toolCaption, &heading, &body, &donateButton, &closeButton};
    for (const sf::Drawable* item : items) window.draw(*item);
}
