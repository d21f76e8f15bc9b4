/*
 * Draws a tool's icon, caption and hover highlight near the window's bottom and tells when it is
 * pressed. pressed tests the highlight where the last draw put it.
 */
#include "tools/ToolEntry.h"

#include "ui/Frame.h"
#include "ui/Pictures.h"
#include "ui/Pointer.h"
#include "ui/SharpText.h"

ToolEntry::ToolEntry(const Pictures& pictures, Picture icon, const sf::Font& font, const char* caption,
                     float fromBottom_)
    : fromBottom(fromBottom_) {
    pictures.put(toolIcon, icon);
    pictures.put(toolHighlight, Picture::toolHighlight);
    setUpText(toolCaption, font, caption, 15, sf::Color(255, 255, 255, 200));
}

bool ToolEntry::pressed(const Frame& frame) const {
    return frame.pressedOn(toolHighlight);
}

void ToolEntry::draw(sf::RenderTarget& target, const sf::RectangleShape& pointerRect, float windowHeight) {
    // y grows downward: a height of 720 and a fromBottom of 110 give 610, with the caption at 625.
    const float top = windowHeight - fromBottom;
    toolIcon.setPosition(5.f, top);
    toolCaption.setPosition(70.f, top + 15.f);
    toolHighlight.setPosition(10.f, top + 2.f);
    if (hits(pointerRect, toolHighlight)) target.draw(toolHighlight);
    target.draw(toolIcon);
    drawSharp(target, toolCaption);
}
