#pragma once
// Solid rectangles in an ImGui draw list, filled the cheapest way that looks the same. ImGui
// draws every fill through its font atlas's white pixel; a software renderer samples that texture
// at each pixel and mixes the result with what lies under it, which for a window-sized fill
// costs about as much as the rest of the frame. An opaque rectangle is instead cleared to its
// colour (a clear held to the rectangle by the scissor is the renderer's fastest path); any
// other fill is drawn with no texture bound, as SFML draws its untextured shapes.
#include <algorithm>
#include <cstdint>

#include <imgui.h>

#include <SFML/Graphics/Rect.hpp>

namespace solidFill {
// The callback's command holds the rectangle as its clip rectangle and the colour as its data;
// it clears those pixels to that colour.
void clearClipRect(const ImDrawList* list, const ImDrawCmd* command);
}  // namespace solidFill

inline void fillSolid(ImDrawList& list, ImVec2 from, ImVec2 to, ImU32 colour, float rounding = 0.f) {
    if ((colour & IM_COL32_A_MASK) == IM_COL32_A_MASK && rounding == 0.f) {
        list.PushClipRect(from, to, true);
        list.AddCallback(solidFill::clearClipRect, reinterpret_cast<void*>(static_cast<std::uintptr_t>(colour)));
        list.PopClipRect();
        return;
    }
    list.PushTextureID(ImTextureID{});
    list.AddRectFilled(from, to, colour, rounding);
    list.PopTextureID();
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
