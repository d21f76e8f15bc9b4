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

#include "documents/FindBar.h"
#include "documents/TextEditor.h"
#include "platform/TimeSource.h"

struct ContentPanels;
struct DocumentState;
struct Frame;
class Clipboard;
class EditorBuffer;
class GlyphWants;
class Pictures;
class Keystrokes;
class SecureRandom;
class UnsavedChanges;

// The document editor: an ImGui window with the vault's own text widget over the editor buffer,
// a status row at its foot (line and column, selection, words), the find bar over the text, its
// exit button and zoom keys, and the right-click menu that inserts a generated password at the
// caret.
class EditorPanel {
public:
    // random supplies the generated passwords, clipboard takes copies and gives pastes, text is
    // the document's buffer, wants hears of characters the font lacks, the exit button's sprite
    // points into pictures; all must outlive the panel.
    EditorPanel(const TimeSource& time, SecureRandom* random, Clipboard& clipboard, EditorBuffer& text,
                GlyphWants& wants, const Pictures& pictures);
    // Its sprites and texts point at the panel's own font.
    EditorPanel(const EditorPanel&) = delete;
    EditorPanel& operator=(const EditorPanel&) = delete;

    // inputBlocked: a form or dialog lies over the editor (New File, delete, the unsaved-edits
    // question); the text stays in view but takes no click and no typing, which belong to the form.
    // Shows the document while panels.editorOpen, the options pop-up is closed and the vault is in
    // use (unlocked, its window focused); its exit button closes it, after asking through unsaved when it holds unsaved edits.
    // keys: what the keyboard gave this frame.
    void update(const Frame& frame, bool inUse, ContentPanels& panels, DocumentState& document,
                UnsavedChanges& unsaved, bool inputBlocked, const Keystrokes& keys);
    // Runs only while the vault is in use; the App checks that.
    void updateContextMenu(const Frame& frame);
    // The menu's box, highlight and label (parked off-screen while hidden), then the exit button
    // while the editor is open.
    void draw(sf::RenderTarget& target, bool editorOpen) const;

    // The menu's work: a generated password and two spaces at the caret, in place of the
    // selection; one undo step. Refused (the status line says why) when the text is full.
    void insertPassword();
    // True once after an edit was refused (a paste or typing past the limit); why says so in
    // words for the status line.
    [[nodiscard]] bool takeRefusal(std::string& why);
    // The lock: the editing history's bytes and the find bar's fields wiped, the bar closed.
    void forget() {
        editor.forget();
        findBar.forget();
    }

    // The editor's window: right of the browser column, below the file menu's bar, which grows
    // with the zoom; the text field fills it below the title bar.
    static constexpr float left = 280.f;
    static constexpr float barHeight = 35.f;
    [[nodiscard]] static sf::FloatRect area(sf::Vector2i windowSize, float zoom) {
        return {left, barHeight * zoom - 5.f, static_cast<float>(windowSize.x) - left,
                static_cast<float>(windowSize.y) + 3.f - barHeight * zoom};
    }

    // The font's size is its loaded size times the zoom.
    float zoom = 1.f;
    bool generateRequested = false;
    // A key is held while the window has focus; kept by the event pass, read as activity.
    bool keyHeld = false;
    Clock zoomClock;
    sf::Sprite exitButton;
    sf::RectangleShape contextBox;
    sf::RectangleShape contextHighlight;
    sf::Font font;
    sf::Text contextLabel;
    SecureRandom* random;
    // The title bar's text in the last frame that showed the editor; empty otherwise. (ImGui keeps
    // the name a window was created with; the bar shows the one passed in each frame.)
    std::string shownTitle;
    Clipboard& clipboard;
    TextEditor editor;
    // Over the text's top right while open; it reads the keys before the text does, and takes
    // them while one of its fields has focus.
    FindBar findBar;
    // The status row as last shown: "Ln 12, Col 5", the selection's length, the words.
    std::string statusRow;

private:
    void showEditor(const Frame& frame, bool inUse, ContentPanels& panels, DocumentState& document,
                    UnsavedChanges& unsaved, bool inputBlocked, const Keystrokes& keys);
    void showStatusRow(float y);

    std::string refusal;
    GlyphWants& glyphWants;
    // The editor's place as last handed to the document.
    EditorView shownPlace;
};
