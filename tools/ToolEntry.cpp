#include "tools/ToolEntry.h"

#include "ui/Frame.h"
#include "ui/Pointer.h"
#include "ui/SharpText.h"

ToolEntry::ToolEntry(const char* iconFile, const sf::Font& font, const char* caption, float fromBottom_)
    : fromBottom(fromBottom_) {
    static_cast<void>(iconTexture.loadFromFile(iconFile));
    static_cast<void>(highlightTexture.loadFromFile("src/Textures/toolsSel.png"));
    toolIcon.setTexture(iconTexture);
    toolHighlight.setTexture(highlightTexture);
    toolIcon.setScale(0.2f, 0.2f);
    toolHighlight.setScale(0.2f, 0.2f);
    setUpText(toolCaption, font, caption, 15, sf::Color(255, 255, 255, 200));
}

bool ToolEntry::pressed(const Frame& frame) const {
    return frame.pressedOn(toolHighlight);
}

void ToolEntry::draw(sf::RenderTarget& target, const sf::RectangleShape& pointerRect, float windowHeight) {
    const float top = windowHeight - fromBottom;
    toolIcon.setPosition(5.f, top);
    toolCaption.setPosition(70.f, top + 15.f);
    toolHighlight.setPosition(10.f, top + 2.f);
    if (hits(pointerRect, toolHighlight)) target.draw(toolHighlight);
    target.draw(toolIcon);
    drawSharp(target, toolCaption);
}
