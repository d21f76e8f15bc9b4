#pragma once
#include <string>

#include <SFML/System/Time.hpp>
#include <SFML/System/Vector2.hpp>
#include <SFML/Window/Keyboard.hpp>
#include <imgui.h>

namespace sf {
class Event;
class RenderWindow;
}
class Input;

// Drives Dear ImGui from an SFML window: input from SFML events and the Input seam,
// rendering through ImGui's OpenGL2 renderer between pushGLStates/popGLStates,
// clipboard through SFML's clipboard.
class ImGuiSfml {
public:
    ImGuiSfml() = default;
    ImGuiSfml(const ImGuiSfml&) = delete;
    ImGuiSfml& operator=(const ImGuiSfml&) = delete;
    ~ImGuiSfml();

    // Creates the context for the window with the given display size; adds no default font.
    void init(sf::RenderWindow& window, sf::Vector2f displaySize);
    // Adds a TTF font named "<file name>, <size>px"; nullptr when the file can't be read.
    ImFont* addFont(const std::string& path, float pixels, const ImWchar* ranges);
    // Rebuilds the atlas and uploads it as the font texture.
    void updateFontTexture();
    void processEvent(const sf::Event& event);
    // Begins a frame of fixed length dt; pointer and buttons come from input while focused.
    void update(sf::RenderWindow& window, const Input& input, sf::Time dt);
    // Ends the frame and draws its lists into the window.
    void render(sf::RenderWindow& window);
    void shutdown();
    [[nodiscard]] bool running() const { return context != nullptr; }

private:
    ImGuiContext* context = nullptr;
    bool fontTextureReady = false;
    bool frameBegun = false;  // update began an ImGui frame that render has not ended yet
    bool mousePressedSinceFrame[3] = {false, false, false};
    // A key pressed and released between two frames still counts as down for one frame.
    bool keyPressedSinceFrame[sf::Keyboard::KeyCount] = {};
    bool keyReleasePending[sf::Keyboard::KeyCount] = {};
    bool keyReleaseDue[sf::Keyboard::KeyCount] = {};  // applied before the next frame begins
    std::string clipboardText;  // keeps the text ImGui reads alive until the next read
};
