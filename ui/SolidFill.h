#pragma once
// Solid rectangles in an ImGui draw list that the renderer fills without a texture. ImGui draws
// every fill through its font atlas's white pixel; a software renderer samples that texture at
// each pixel, which for a window-sized fill costs about as much as the rest of the frame. A
// fill drawn with no texture bound (as SFML draws its untextured shapes) looks the same, and an
// opaque one drawn without blending too: the renderer then writes the pixels instead of reading
// and mixing the ones under them.
#include <algorithm>

#include <imgui.h>

#include <SFML/Graphics/Rect.hpp>
#include <SFML/OpenGL.hpp>

inline void fillSolid(ImDrawList& list, ImVec2 from, ImVec2 to, ImU32 colour, float rounding = 0.f) {
    const bool opaque = (colour & IM_COL32_A_MASK) == IM_COL32_A_MASK && rounding == 0.f;
    // The renderer runs the list's callbacks in order between its draws; resetting its state turns
    // blending on again.
    if (opaque) list.AddCallback([](const ImDrawList*, const ImDrawCmd*) { glDisable(GL_BLEND); }, nullptr);
    list.PushTextureID(ImTextureID{});
    list.AddRectFilled(from, to, colour, rounding);
    list.PopTextureID();
    if (opaque) list.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

// Fills outer except where hole lies (the hole is clipped to outer): a background around a
// widget that fills its own box, so no pixel is filled twice.
inline void fillAround(ImDrawList& list, const sf::FloatRect& outer, const sf::FloatRect& hole, ImU32 colour) {
    const float left = outer.left, top = outer.top;
    const float right = outer.left + outer.width, bottom = outer.top + outer.height;
    const float holeLeft = std::max(left, std::min(right, hole.left));
    const float holeRight = std::max(holeLeft, std::min(right, hole.left + hole.width));
    const float holeTop = std::max(top, std::min(bottom, hole.top));
    const float holeBottom = std::max(holeTop, std::min(bottom, hole.top + hole.height));
    const auto fill = [&](float x0, float y0, float x1, float y1) {
        if (x1 > x0 && y1 > y0) fillSolid(list, ImVec2(x0, y0), ImVec2(x1, y1), colour);
    };
    fill(left, top, right, holeTop);
    fill(left, holeBottom, right, bottom);
    fill(left, holeTop, holeLeft, holeBottom);
    fill(holeRight, holeTop, right, holeBottom);
}
