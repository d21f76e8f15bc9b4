#include "ui/SolidFill.h"

#include <cmath>

// The GL header stays here: on Windows it brings in windows.h, whose near and far macros would
// break every file that includes the header.
#include <SFML/OpenGL.hpp>

namespace solidFill {

void clearClipRect(const ImDrawList*, const ImDrawCmd* command) {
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
