/*
 * Fills a box by clearing it under a scissor: view coordinates become target pixels, are cut to
 * the viewport, then flipped for GL.
 */
#include "ui/Shown.h"

#include <algorithm>
#include <cmath>

// The GL header stays here: on Windows it brings in windows.h, whose near and far macros would
// break every file that includes the header.
#include <SFML/OpenGL.hpp>

void clearBox(sf::RenderTarget& target, const sf::FloatRect& box, const sf::Color& colour) {
    const sf::FloatRect area = shownArea(target);
    const sf::IntRect port = target.getViewport(target.getView());
    const float toX = static_cast<float>(port.width) / area.width;
    const float toY = static_cast<float>(port.height) / area.height;
    // A pixel counts when its centre is inside: edge 10.5 gives 10, 10.6 gives 11. Right and
    // bottom are exclusive, so boxes sharing an edge neither overlap nor leave a gap.
    const auto first = [](float edge) { return static_cast<int>(std::ceil(edge - 0.5f)); };
    const int left = std::max(port.left, first(static_cast<float>(port.left) + (box.left - area.left) * toX));
    const int top = std::max(port.top, first(static_cast<float>(port.top) + (box.top - area.top) * toY));
    const int right = std::min(port.left + port.width,
                               first(static_cast<float>(port.left) + (box.left + box.width - area.left) * toX));
    const int bottom = std::min(port.top + port.height,
                                first(static_cast<float>(port.top) + (box.top + box.height - area.top) * toY));
    // The raw GL calls below act on whichever context is current, so the target's must be.
    if (right <= left || bottom <= top || !target.setActive(true)) return;
    glEnable(GL_SCISSOR_TEST);
    // GL measures from the bottom: in a target 600 high, bottom 100 becomes 500.
    glScissor(left, static_cast<GLint>(target.getSize().y) - bottom, right - left, bottom - top);
    target.clear(colour);
    glDisable(GL_SCISSOR_TEST);
}
