#pragma once
#include <cstdint>
#include <string>

#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Sprite.hpp>
#include <SFML/Graphics/Text.hpp>
#include <SFML/Graphics/Texture.hpp>

#include "platform/TimeSource.h"

struct ContentPanels;
struct DocumentState;
struct Frame;
class EditorBuffer;
class SecureRandom;
class UnsavedChanges;
struct ImGuiIO;
struct ImGuiInputTextCallbackData;

// The document editor: an ImGui window with one multiline text field over the editor buffer,
// its exit button and zoom keys, and the right-click menu that appends a generated password.
class EditorPanel {
public:
    // random supplies the generated passwords; it must outlive the panel.
    EditorPanel(const TimeSource& time, SecureRandom* random);
    // The exit button's sprite points at the panel's own texture.
    EditorPanel(const EditorPanel&) = delete;
    EditorPanel& operator=(const EditorPanel&) = delete;

    // inputBlocked: a form or dialog lies over the editor (New File, delete, the unsaved-edits
    // question); the text stays in view but takes no click and no typing, which belong to the form.
    // Shows the document while panels.editorOpen, the options pop-up is closed and the vault is in
    // use (unlocked, its window focused); its exit button closes it, after asking through unsaved when it holds unsaved edits.
    void update(const Frame& frame, bool inUse, ContentPanels& panels, DocumentState& document,
                UnsavedChanges& unsaved, bool inputBlocked);
    // Runs only while the vault is in use; the App checks that.
    void updateContextMenu(const Frame& frame);
    // The menu's box, highlight and label (parked off-screen while hidden), then the exit button
    // while the editor is open.
    void draw(sf::RenderTarget& target, bool editorOpen) const;

    // The edit callback's work: replaces the space the menu queued, at the cursor, with a password.
    void insertPassword(ImGuiInputTextCallbackData& data);

    // The editor's window: right of the browser column, below the file menu's bar, which grows
    // with the zoom; the text field fills it below the title bar.
    static constexpr float left = 280.f;
    static constexpr float barHeight = 35.f;
    [[nodiscard]] static sf::FloatRect area(sf::Vector2i windowSize, float zoom) {
        return {left, barHeight * zoom - 5.f, static_cast<float>(windowSize.x) - left,
                static_cast<float>(windowSize.y) + 3.f - barHeight * zoom};
    }

    float zoom = 1.f;
    bool generateRequested = false;
    // A key is held while the window has focus; kept by the event pass, read as activity.
    bool keyHeld = false;
    Clock zoomClock;
    sf::Texture exitTexture;
    sf::Sprite exitButton;
    sf::RectangleShape contextBox;
    sf::RectangleShape contextHighlight;
    sf::Font font;
    sf::Text contextLabel;
    SecureRandom* random;
    // The title bar's text in the last frame that showed the editor; empty otherwise. (ImGui keeps
    // the name a window was created with; the bar shows the one passed in each frame.)
    std::string shownTitle;

private:
    void showEditor(const Frame& frame, bool inUse, ContentPanels& panels, ImGuiIO& io,
                    DocumentState& document, UnsavedChanges& unsaved, bool inputBlocked);

    // The menu's space waits for the next frame's text field: ImGui drops typed characters at the
    // end of the frame in which they were queued.
    bool spacePending = false;
};

// The text field's callback (ImGui's callback type); the panel is the IO block's user data.
int insertGeneratedPassword(ImGuiInputTextCallbackData* data);
