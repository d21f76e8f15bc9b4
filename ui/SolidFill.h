#pragma once
// Solid rectangles in an ImGui draw list, filled the cheapest way that looks the same. ImGui
// draws every fill through its font atlas's white pixel; a software renderer samples that texture
// at each pixel and mixes the result with what lies under it, which for a window-sized fill
// costs about as much as the rest of the frame. An opaque rectangle is instead cleared to its
// colour (a clear held to the rectangle by the scissor is the renderer's fastest path); any
// other fill is drawn with no texture bound, as SFML draws its untextured shapes.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include <imgui.h>

#include <SFML/Graphics/Rect.hpp>
#include <SFML/OpenGL.hpp>

namespace solidFill {

// The callback's command holds the rectangle as its clip rectangle and the colour as its data.
inline void clearClipRect(const ImDrawList*, const ImDrawCmd* command) {
    const ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr) return;
    const ImVec2 offset = data->DisplayPos;
    const ImVec2 scale = data->FramebufferScale;
    const auto framebufferHeight = static_cast<int>(data->DisplaySize.y * scale.y);
    // The pixels whose centres the rectangle holds, as a fill of it would cover them.
    const auto first = [](float edge) { return static_cast<int>(std::ceil(edge - 0.5f)); };
    const int left = first((command->ClipRect.x - offset.x) * scale.x);
    const int top = first((command->ClipRect.y - offset.y) * scale.y);
    const int right = first((command->ClipRect.z - offset.x) * scale.x);
    const int bottom = first((command->ClipRect.w - offset.y) * scale.y);
    if (right <= left || bottom <= top) return;
    const auto colour = static_cast<ImU32>(reinterpret_cast<std::uintptr_t>(command->UserCallbackData));
    const auto channel = [colour](int shift) { return static_cast<float>((colour >> shift) & 0xFFu) / 255.f; };
    // The renderer's scissor test is on; it sets its own rectangle again for the next draw.
    glScissor(left, framebufferHeight - bottom, right - left, bottom - top);
    glClearColor(channel(IM_COL32_R_SHIFT), channel(IM_COL32_G_SHIFT), channel(IM_COL32_B_SHIFT),
                 channel(IM_COL32_A_SHIFT));
    glClear(GL_COLOR_BUFFER_BIT);
}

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
