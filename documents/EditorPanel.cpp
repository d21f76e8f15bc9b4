#include "documents/EditorPanel.h"

#include <algorithm>
#include <exception>
#include <iostream>

#include <imgui.h>

#include "ui/ContentPanels.h"
#include "ui/Frame.h"
#include "ui/Pictures.h"
#include "ui/Pointer.h"
#include "documents/DocumentState.h"
#include "documents/UnsavedChanges.h"
#include "platform/SecureRandom.h"
#include "crypto/PasswordGenerator.h"
#include "ui/SolidFill.h"
#include "ui/Shown.h"
#include "ui/SharpText.h"

namespace {

constexpr int passwordLength = 16;

const sf::Vector2f parked(Parked::near, Parked::near);
const sf::Time zoomRepeat = sf::seconds(0.3f);
constexpr float zoomStep = 0.005f;
// Ctrl+wheel: a notch zooms by this much, within these bounds.
constexpr float wheelZoomStep = 0.1f;
constexpr float wheelZoomLeast = 0.3f;
constexpr float wheelZoomMost = 4.f;

std::string counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

EditorPanel::EditorPanel(const TimeSource& time, SecureRandom* random_, Clipboard& clipboard_, EditorBuffer& text,
                         GlyphWants& wants, const Pictures& pictures)
    : zoomClock(time), random(random_), clipboard(clipboard_), editor(text), glyphWants(wants) {
    pictures.put(exitButton, Picture::closeSmall);
    exitButton.setPosition(parked);

    contextBox.setSize(sf::Vector2f(300.f, 60.f));
    contextBox.setPosition(parked);
    contextHighlight.setSize(sf::Vector2f(300.f, 30.f));
    contextHighlight.setFillColor(sf::Color(153, 194, 210, 255));
    contextHighlight.setPosition(parked);

    static_cast<void>(font.loadFromFile("src/Fonts/consolas.ttf"));
    contextLabel.setFont(font);
    contextLabel.setString("Generate random password");
    contextLabel.setCharacterSize(20);
    contextLabel.setFillColor(sf::Color::Black);
    contextLabel.setPosition(parked);
}

bool EditorPanel::takeRefusal(std::string& why) {
    if (refusal.empty()) return false;
    why = std::move(refusal);
    refusal.clear();
    return true;
}

void EditorPanel::update(const Frame& frame, bool inUse, ContentPanels& panels, DocumentState& document,
                         UnsavedChanges& unsaved, bool inputBlocked, const Keystrokes& keys) {
    shownTitle.clear();
    showEditor(frame, inUse, panels, document, unsaved, inputBlocked, keys);
    // The menu's choice is for the frame after it: a choice that reached no text (editor hidden,
    // the text not taking typing) must not leave a request behind.
    generateRequested = false;
}

void EditorPanel::showEditor(const Frame& frame, bool inUse, ContentPanels& panels, DocumentState& document,
                             UnsavedChanges& unsaved, bool inputBlocked, const Keystrokes& keys) {
    // The options pop-up covers the editor; the editor reads whether it is open as it stands now.
    if (!inUse || !panels.editorOpen || panels.optionsOpen) return;
    panels.keepOthersClosed(ContentPanels::editor);
    const sf::RectangleShape& pointerRect = frame.pointerRect;
    const std::string& docTitle = document.docTitle;
    EditorBuffer& buffer = document.editorBuffer;

    const sf::Vector2i size = frame.windowSize();
    const float width = static_cast<float>(size.x);
    const float height = static_cast<float>(size.y);

    exitButton.setPosition(width - 35.f, 37.f);
    // Closing the editor ends the document; unsaved edits are asked about first.
    if (!inputBlocked && !unsaved.asking() && frame.pressedOn(exitButton)) {
        unsaved.proceed(document, [&panels, &document] {
            panels.editorOpen = false;
            document.close();
        });
    }

    if (frame.keyPressed(sf::Keyboard::LControl)) {
        if (zoomClock.getElapsedTime() > zoomRepeat && frame.keyPressed(sf::Keyboard::Up)) {
            zoom += zoomStep;
            zoomClock.restart();
        }
        if (zoomClock.getElapsedTime() > zoomRepeat && frame.keyPressed(sf::Keyboard::Down)) {
            zoom -= zoomStep;
            zoomClock.restart();
        }
    }

    // The App builds the font at the zoom's size times the window's scale, and the ImGui adapter
    // draws it at 1/scale: a magnified atlas would blur.
    // A click on the right-click menu opened over the text is the menu's: the text under it must
    // not move its caret away from where the right click put it, which is where the password goes.
    const sf::Vector2f menuAt = contextBox.getPosition();
    const bool menuOverText = menuAt.x >= left && menuAt.x < width && menuAt.y >= barHeight * zoom && menuAt.y < height;
    const bool onMenu = menuOverText && hits(pointerRect, contextBox);

    const sf::FloatRect window = area(size, zoom);
    ImGui::SetNextWindowPos(ImVec2(window.left, window.top));
    ImGui::SetNextWindowSize(ImVec2(window.width, window.height));
    ImGui::SetNextWindowFocus();
    // The visible title is the document's name; the fixed ID keeps one window whatever the name
    // (an empty name included).
    shownTitle = (document.unsaved() ? "\u2022 " : "") + docTitle;
    const std::string title = shownTitle + "###editor";
    // The window's background is drawn around the text only (below), never under the text's own fill.
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                       ImGuiWindowFlags_NoBackground;
    if (ImGui::Begin(title.c_str(), nullptr, flags)) {
        // The form over the editor is drawn by SFML, which ImGui knows nothing of: a click on the
        // form's field must not reach the text under it, nor the name typed land in the document.
        // While a form is open the text lets go of the typing and takes no input.
        if (inputBlocked) editor.setFocus(false);
        // A text that would not survive an edit is shown, never written back.
        editor.model().setReadOnly(document.openDocument.readOnly);
        // Work brought back after a lock comes back where the user was, taking the keys.
        if (document.placeToRestore) {
            editor.restore(document.place);
            document.placeToRestore = false;
        }
        const std::uint64_t changesBefore = buffer.changes();
        if (generateRequested && !inputBlocked && editor.focused()) insertPassword();

        TextEditor::Input input;
        input.clipboard = &clipboard;
        input.pointer = !inputBlocked && !onMenu;
        input.font = ImGui::GetFont();
        // Built at the zoom's size times the scale.
        input.pixels = input.font != nullptr ? input.font->FontSize / frame.scale : 25.f * zoom;
        input.wants = &glyphWants;
        input.now = frame.time().now();
        const float statusHeight = ImGui::GetTextLineHeightWithSpacing();
        const float bottom = ImGui::GetWindowPos().y + ImGui::GetWindowHeight() - ImGui::GetStyle().WindowPadding.y -
                             statusHeight;
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        const sf::FloatRect textArea(origin.x, origin.y, ImGui::GetContentRegionAvail().x - TextEditor::scrollBarWidth,
                                     bottom - origin.y);
        // The bar reads its shortcuts first (while the text has the typing, not another field of
        // the vault's); while one of its fields has the keys, the text gets none.
        const FindBar::Field barFocus = findBar.focus();
        const bool barActive = !inputBlocked && !onMenu && (editor.focused() || barFocus != FindBar::Field::none);
        const FindBarView found = findBar.update(frame, keys, editor.model(), &clipboard, textArea, input.pixels,
                                                 barActive);
        input.keys = inputBlocked || found.takesKeys ? nullptr : &keys;
        // The bar let go of the keys (Escape, a line gone to, its close button): typing goes into
        // the text again, where the match stays selected.
        if (barFocus != FindBar::Field::none && findBar.focus() == FindBar::Field::none && !inputBlocked) {
            editor.setFocus(true);
        }
        input.highlights = found.matches;
        input.ignoredBox = found.box;
        if (found.scroll) editor.reveal(found.scrollTo);
        if (std::string why; findBar.takeRefusal(why)) refusal = std::move(why);
        const TextEditor::Outcome outcome = editor.show(input, bottom);
        // Below the title bar, around the text: the padding (outside the content's clip, which
        // ImGui's own background is not held to) and the status row.
        const float titleBar = ImGui::GetFrameHeight();
        const sf::FloatRect body(window.left, window.top + titleBar, window.width, window.height - titleBar);
        ImDrawList& list = *ImGui::GetWindowDrawList();
        list.PushClipRect(ImVec2(body.left, body.top), ImVec2(body.left + body.width, body.top + body.height));
        fillAround(list, body, editor.textArea(), ImGui::GetColorU32(ImGuiCol_WindowBg));
        list.PopClipRect();
        findBar.follow(editor.model());
        findBar.draw(*ImGui::GetWindowDrawList());
        if (!outcome.refusal.empty()) refusal = outcome.refusal;
        if (outcome.zoomNotches != 0.f) {
            zoom = std::clamp(zoom + outcome.zoomNotches * wheelZoomStep, wheelZoomLeast, wheelZoomMost);
        }
        if (buffer.changes() != changesBefore) document.textEdited();
        // The place follows the user's moves; what was put there otherwise stays until one.
        const EditorView where = editor.view();
        if (where.anchor != shownPlace.anchor || where.caret != shownPlace.caret || where.top != shownPlace.top) {
            document.place = shownPlace = where;
        }
        showStatusRow(bottom);
    }
    ImGui::End();
}

void EditorPanel::showStatusRow(float y) {
    const TextModel& model = editor.model();
    statusRow = "Ln " + std::to_string(model.caretLine()) + ", Col " + std::to_string(model.caretColumn());
    const std::size_t selected = model.selectedCharacters();
    if (selected > 0) statusRow += "   " + counted(selected, "character", "characters") + " selected";
    statusRow += "   " + counted(model.words(), "word", "words");
    ImGui::SetCursorScreenPos(ImVec2(editor.textArea().left + TextEditor::padding, y + 2.f));
    ImGui::TextUnformatted(statusRow.c_str());
}

void EditorPanel::updateContextMenu(const Frame& frame) {
    const sf::RectangleShape& pointerRect = frame.pointerRect;
    contextLabel.setPosition(contextBox.getPosition() + sf::Vector2f(10.f, 0.f));
    if (frame.pressed(sf::Mouse::Right) || frame.held(sf::Mouse::Right)) contextBox.setPosition(pointerRect.getPosition());
    if (!hits(pointerRect, contextBox)) contextBox.setPosition(parked);
    if (frame.pressedOn(contextLabel)) {
        generateRequested = true;
        // The editor inserts it in the next frame, at its caret.
        contextBox.setPosition(parked);
    }
    contextHighlight.setPosition(hits(pointerRect, contextLabel) ? contextBox.getPosition() : parked);
}

void EditorPanel::draw(sf::RenderTarget& target, bool editorOpen) const {
    // Parked while the menu is closed.
    drawEachShown(target, contextBox, contextHighlight, contextLabel);
    if (editorOpen) target.draw(exitButton);
}

void EditorPanel::insertPassword() {
    generateRequested = false;
    if (random == nullptr) {
        std::cerr << "Error generating password: no random source\n" << std::flush;
        return;
    }
    // The password and its two spaces; the SecretBytes wipes them once they are in the text.
    SecretBytes inserted;
    try {
        PasswordGenerator::fillTo(inserted, passwordLength, *random);
    } catch (const std::exception& failure) {
        std::cerr << "Error generating password: " << failure.what() << '\n' << std::flush;
        return;
    }
    inserted.append("  ");
    if (editor.model().insert(inserted.view()) == TextModel::Edit::tooLong) {
        refusal = "Not inserted: the password would pass the document's limit of " +
                  std::to_string(editor.model().text().limit()) + " bytes";
    }
}
