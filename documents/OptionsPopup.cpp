#include "documents/OptionsPopup.h"

#include <climits>
#include <string>

#include "ui/ContentPanels.h"
#include "ui/Frame.h"
#include "ui/Pointer.h"
#include "ui/StatusLine.h"
#include "ui/Style.h"
#include "auth/Session.h"
#include "documents/EditorPanel.h"
#include "documents/FileMenu.h"
#include "documents/Options.h"

namespace {

const sf::Time arrowRepeat = sf::seconds(0.3f);

}  // namespace

OptionsPopup::OptionsPopup(const TimeSource& time, const Style& style) : arrowClock(time) {
    static_cast<void>(panelTexture.loadFromFile("src/Textures/optionsMenu.png"));
    const sf::Font& font = style.font;

    optionsCloseButton.setTexture(style.closeButton);
    optionsCloseButton.setScale(0.2f, 0.2f);
    setUpText(optionsTitle, font, "Options", 30, sf::Color::White);
    for (sf::Sprite& panel : optionsPanels) panel.setTexture(panelTexture);
    const sf::Color captionWhite(255, 255, 255, 200);
    const sf::Color valueGreen(26, 188, 156, 200);
    setUpText(lockHeading, font, "App lock", 30, sf::Color::White);
    setUpText(lockCaption, font, "The app will auto lock after : ", 20, captionWhite);
    setUpText(lockValue, font, "", 20, valueGreen);
    setUpText(clipboardHeading, font, "Clipboard erase", 30, sf::Color::White);
    setUpText(clipboardCaption, font, "The clipboard will clear after : ", 20, captionWhite);
    setUpText(clipboardValue, font, "", 20, valueGreen);
    for (sf::Sprite* arrow : {&lockMinus, &lockPlus, &clipboardMinus, &clipboardPlus}) {
        arrow->setTexture(style.arrows);
        arrow->setScale(0.2f, 0.2f);
    }
    lockMinus.setTextureRect(Style::minusArrowFrame);
    clipboardMinus.setTextureRect(Style::minusArrowFrame);
    lockPlus.setTextureRect(Style::plusArrowFrame);
    clipboardPlus.setTextureRect(Style::plusArrowFrame);
    park();
}

void OptionsPopup::park() {
    sf::Transformable* const pieces[] = {
        &optionsCloseButton, &optionsTitle,     &optionsPanels[0], &optionsPanels[1], &lockHeading,
        &lockCaption,        &lockValue,        &lockMinus,        &lockPlus,         &clipboardHeading,
        &clipboardCaption,   &clipboardValue,   &clipboardMinus,   &clipboardPlus,
    };
    for (sf::Transformable* piece : pieces) piece->setPosition(Parked::far, Parked::far);
}

void OptionsPopup::place(int width) {
    optionsCloseButton.setPosition(static_cast<float>(width - 50), 40.f);
    optionsTitle.setPosition(static_cast<float>(width / 2), 40.f);
    optionsPanels[0].setPosition(300.f, 110.f);
    optionsPanels[1].setPosition(300.f, 285.f);
    lockHeading.setPosition(330.f, 130.f);
    lockCaption.setPosition(330.f, 170.f);
    lockValue.setPosition(330.f, 195.f);
    lockMinus.setPosition(660.f, 170.f);
    lockPlus.setPosition(710.f, 170.f);
    clipboardHeading.setPosition(330.f, 305.f);
    clipboardCaption.setPosition(330.f, 345.f);
    clipboardValue.setPosition(330.f, 370.f);
    clipboardMinus.setPosition(660.f, 345.f);
    clipboardPlus.setPosition(710.f, 345.f);
}

void OptionsPopup::update(const Frame& frame, FileMenu& menu, ContentPanels& panels, EditorPanel& editor,
                          Session& session, std::int32_t& clipboardEraseSeconds, StatusLine& status,
                          DurableIo& files) {
    const sf::RectangleShape& pointerRect = frame.pointerRect;
    if (frame.pressedOn(menu.icons[FileMenu::optionsIcon])) panels.open(ContentPanels::options);
    if (frame.pressedOn(optionsCloseButton)) panels.optionsOpen = false;
    if (!frame.held()) heldArrow = nullptr;
    if (!panels.optionsOpen) {
        heldArrow = nullptr;
        editor.editorEnabled = true;
        park();
        return;
    }

    menu.closeForms();
    editor.editorEnabled = false;
    // The pop-up covers the area of the editor, the export pop-up and the donate panel.
    panels.keepOthersClosed(ContentPanels::options);
    place(frame.windowSize().x);
    for (sf::Sprite* arrow : {&lockMinus, &lockPlus, &clipboardMinus, &clipboardPlus}) tintByHover(*arrow, pointerRect);

    // A press on an arrow changes its value at once, and again every 0.3 s while it is held there.
    const auto clicked = [&](const sf::Sprite& arrow) {
        if (frame.pressedOn(arrow)) {
            heldArrow = &arrow;
        } else if (heldArrow != &arrow || !hits(pointerRect, arrow) || arrowClock.getElapsedTime() <= arrowRepeat) {
            return false;
        }
        arrowClock.restart();
        return true;
    };
    const auto tell = [&status](bool stored, const char* what, const std::string& whyNot) {
        if (stored) {
            status.done(std::string("Saved the ") + what);
        } else {
            status.failed(std::string("Not saved: the ") + what + " holds for this run only; " + whyNot);
        }
    };
    std::int32_t& autoLockMinutes = session.autoLockMinutes;
    std::string whyNot;
    if (clicked(lockMinus) && autoLockMinutes > 1) {
        --autoLockMinutes;
        tell(saveAutoLockMinutes(autoLockMinutes, whyNot, files), "auto-lock time", whyNot);
    }
    // No upper limit but the int's own.
    if (clicked(lockPlus) && autoLockMinutes < INT_MAX) {
        ++autoLockMinutes;
        tell(saveAutoLockMinutes(autoLockMinutes, whyNot, files), "auto-lock time", whyNot);
    }
    if (clicked(clipboardMinus) && clipboardEraseSeconds > 1) {
        --clipboardEraseSeconds;
        tell(saveClipboardEraseSeconds(clipboardEraseSeconds, whyNot, files), "clipboard erase time", whyNot);
    }
    if (clicked(clipboardPlus) && clipboardEraseSeconds < INT_MAX) {
        ++clipboardEraseSeconds;
        tell(saveClipboardEraseSeconds(clipboardEraseSeconds, whyNot, files), "clipboard erase time", whyNot);
    }
    lockValue.setString(std::to_string(autoLockMinutes) + " min");
    clipboardValue.setString(std::to_string(clipboardEraseSeconds) + " sec");
}

void OptionsPopup::drawPanels(sf::RenderTarget& target) const {
    for (const sf::Sprite& panel : optionsPanels) target.draw(panel);
}

void OptionsPopup::draw(sf::RenderTarget& target) const {
    const sf::Drawable* const items[] = {
        &optionsTitle,     &lockHeading,    &lockCaption,    &lockValue, &clipboardHeading,
        &clipboardCaption, &clipboardValue, &lockMinus,      &lockPlus,  &clipboardMinus,
        &clipboardPlus,    &optionsCloseButton,
    };
    for (const sf::Drawable* item : items) target.draw(*item);
}
