#pragma once
// Drives Dear ImGui from an SFML window: input from SFML events and the Input seam,
// rendering through ImGui's OpenGL2 renderer between pushGLStates/popGLStates,
// clipboard through the platform's clipboard seam.
//
// Implemented:
//  [x] Keys mapped for ImGui: Tab, the four arrows, Page Up/Down, Home, End, Insert, Delete,
//      Backspace, Space, Enter, Escape, keypad Enter (SFML reports it as Enter), and A, C, V,
//      X, Y, Z for the editing shortcuts. Every SFML key's up/down state reaches io.KeysDown;
//      a key pressed and released between two frames is down for one frame.
//  [x] Modifiers Ctrl, Shift, Alt, Super, from the key table on a modifier's own event.
//  [x] Text input: characters from text events, control characters and DEL dropped.
//  [x] Mouse: position from the Input seam while focused and inside the window (pointerOutside
//      is none); left, right and middle buttons (a press between two frames counts for one
//      frame); vertical and horizontal wheel.
//  [x] Focus: focus events; losing focus releases every key and button.
//  [x] Clipboard: get and set through the Clipboard given to useClipboard, as UTF-8 (none
//      given: copies go nowhere, pastes find nothing). A paste larger than the active text
//      field's room is refused (ImGui would drop it silently) and reported once.
//  [x] Fonts: TTF files checked before ImGui's rasteriser reads them; the atlas is built and
//      uploaded as the font texture in a shared context, again after a font is added; fonts
//      merged into one and the atlas cleared and built again between frames (EditorFonts).
//  [x] Display size: the window's logical size (pixels over the scale), the part of the layout
//      it shows (setDisplay) and a framebuffer scale, so fonts built at their size times the
//      scale draw sharp at their size.
//  [x] Secrets: every block ImGui frees is overwritten first, and forgetText wipes what its text
//      fields hold (the active field's copies and undo records, queued characters, the last paste).
// Left out:
//  [ ] Input method (IME): no candidate window placement.
//  [ ] Mouse cursors: ImGui's cursor shape is not shown; the pointer is never moved by ImGui.
//  [ ] Mouse buttons beyond the middle one; touch.
//  [ ] Gamepad: io.NavInputs is never filled.
//  [ ] Multiple viewports: everything is drawn into the one window.
//  [ ] A measured frame time (the caller gives dt).
//  [ ] Settings and log files (.ini, log): none is written.

#include <string>

#include <SFML/System/Time.hpp>
#include <SFML/System/Vector2.hpp>
#include <SFML/Window/Keyboard.hpp>
#include <imgui.h>

#include "platform/SecretBytes.h"

namespace sf {
class Event;
class RenderWindow;
}
class Clipboard;
class Input;

class ImGuiSfml {
public:
    ImGuiSfml() = default;
    ImGuiSfml(const ImGuiSfml&) = delete;
    ImGuiSfml& operator=(const ImGuiSfml&) = delete;
    ~ImGuiSfml();

    // Creates the context for the window with the given display size; adds no default font.
    void init(sf::RenderWindow& window, sf::Vector2f displaySize);
    // ImGui's copies and pastes go to clipboard (which outlives the adapter); null: nowhere.
    void useClipboard(Clipboard* clipboard) { backend.clipboard = clipboard; }
    // Adds a TTF font named "<file name>, <size>px"; nullptr when the file can't be read.
    ImFont* addFont(const std::string& path, float pixels, const ImWchar* ranges);
    // Adds a font from bytes (the atlas builds from a copy of its own, freed at clearFonts),
    // named "<name>, <size>px"; merge: its glyphs join the font added before it, for the
    // characters that font lacks. nullptr when the bytes are not a font ImGui can read.
    ImFont* addFontData(const std::string& bytes, const std::string& name, float pixels, const ImWchar* ranges,
                        bool merge);
    // Removes every font and the atlas's pixels; between frames only (a frame begun and not
    // rendered is ended first). Fonts added next are built at the next update.
    void clearFonts();
    // Rebuilds the atlas and uploads it as the font texture; the atlas's pixels are then let go.
    void updateFontTexture();
    // The bytes are a font ImGui can read (its rasteriser reads without bounds checks).
    [[nodiscard]] static bool loadableFont(const std::string& bytes);
    void processEvent(const sf::Event& event);
    // The window in logical units, the layout's point at its top-left corner and the scale of
    // logical units to pixels; the pointer maps through them. Fonts are to be built at their
    // size times the scale: they are drawn at 1/scale.
    void setDisplay(sf::Vector2f logicalSize, sf::Vector2f offset, float scale) {
        backend.display = {logicalSize, offset, scale > 0.f ? scale : 1.f};
    }
    // Begins a frame of fixed length dt; pointer and buttons come from input while focused.
    void update(sf::RenderWindow& window, const Input& input, sf::Time dt);
    // Ends the frame and draws its lists into the window.
    void render(sf::RenderWindow& window);
    void shutdown();
    [[nodiscard]] bool running() const { return backend.context != nullptr; }
    // Lets go of the active text field and overwrites every copy of typed or shown text ImGui
    // keeps: the field's wide and narrow text, its initial text, its undo records, the characters
    // queued for the next frame, and the last text read from the clipboard.
    void forgetText();
    // True once after a paste was refused for not fitting its text field; why says so in words
    // for the user.
    [[nodiscard]] bool takeRefusedPaste(std::string& why);

private:
    // Everything the adapter keeps between calls.
    struct BackendData {
        ImGuiContext* context = nullptr;
        bool fontTextureReady = false;
        bool frameBegun = false;  // update began an ImGui frame that render has not ended yet
        bool mousePressedSinceFrame[3] = {false, false, false};
        // A key pressed and released between two frames still counts as down for one frame.
        bool keyPressedSinceFrame[sf::Keyboard::KeyCount] = {};
        bool keyReleasePending[sf::Keyboard::KeyCount] = {};
        bool keyReleaseDue[sf::Keyboard::KeyCount] = {};  // applied before the next frame begins
        Clipboard* clipboard = nullptr;
        SecretBytes clipboardText;  // keeps the text ImGui reads alive until the next read
        struct RefusedPaste {
            std::size_t bytes = 0, room = 0;
        } refusedPaste;  // the last paste refused and not yet reported
        struct Display {
            sf::Vector2f size;    // zero: the window's pixel size at scale 1
            sf::Vector2f offset;
            float scale = 1.f;
        } display;
    };
    BackendData backend;
};
