#include "documents/EditorPanel.h"

#include <exception>
#include <iostream>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/ContentPanels.h"
#include "ui/Frame.h"
#include "ui/Pointer.h"
#include "documents/DocumentState.h"
#include "documents/UnsavedChanges.h"
#include "platform/SecureRandom.h"
#include "crypto/PasswordGenerator.h"

namespace {

constexpr int passwordLength = 16;
// The password and the two spaces that follow it.
constexpr int insertedLength = passwordLength + 2;

const sf::Vector2f parked(Parked::near, Parked::near);
const sf::Time zoomRepeat = sf::seconds(0.3f);
constexpr float zoomStep = 0.005f;

}  // namespace

EditorPanel::EditorPanel(const TimeSource& time, SecureRandom* random_) : zoomClock(time), random(random_) {
    if (exitTexture.loadFromFile("src/Textures/exitButton.png")) exitTexture.setSmooth(true);
    exitButton.setTexture(exitTexture, true);
    exitButton.setScale(0.1f, 0.1f);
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

void EditorPanel::update(const Frame& frame, bool inUse, ContentPanels& panels, DocumentState& document,
                         UnsavedChanges& unsaved, bool inputBlocked) {
    ImGuiIO& io = ImGui::GetIO();
    shownTitle.clear();
    const bool spaceDelivered = spacePending;
    if (spacePending) {
        io.AddInputCharacter(' ');
        spacePending = false;
    }
    showEditor(frame, inUse, panels, io, document, unsaved, inputBlocked);
    // The request ends with the frame that delivered its space: a space that reached no text field
    // (editor hidden, field not active, text full) must not leave a request behind that would
    // capture a later keystroke of the user.
    if (spaceDelivered) generateRequested = false;
}

void EditorPanel::showEditor(const Frame& frame, bool inUse, ContentPanels& panels, ImGuiIO& io,
                             DocumentState& document, UnsavedChanges& unsaved, bool inputBlocked) {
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

    // The App builds the font at the zoom's size: a scaled atlas would blur.
    io.FontGlobalScale = 1.f;
    io.UserData = this;
    // A click on the right-click menu opened over the text is the menu's: the text field under it
    // must not move its cursor away from where the right click put it, which is where the password
    // goes. (A menu opened elsewhere lets the click leave the field, and its space goes nowhere.)
    const sf::Vector2f menuAt = contextBox.getPosition();
    const bool menuOverText = menuAt.x >= left && menuAt.x < width && menuAt.y >= barHeight * zoom && menuAt.y < height;
    if (menuOverText && hits(pointerRect, contextBox)) {
        io.MouseDown[ImGuiMouseButton_Left] = false;
        io.MouseClicked[ImGuiMouseButton_Left] = false;
        io.MouseDoubleClicked[ImGuiMouseButton_Left] = false;
    }

    const sf::FloatRect window = area(size, zoom);
    ImGui::SetNextWindowPos(ImVec2(window.left, window.top));
    ImGui::SetNextWindowSize(ImVec2(window.width, window.height));
    ImGui::SetNextWindowFocus();
    // The visible title is the document's name; the fixed ID keeps one window whatever the name
    // (an empty name included).
    shownTitle = (document.unsaved() ? "\u2022 " : "") + docTitle;
    const std::string title = shownTitle + "###editor";
    if (ImGui::Begin(title.c_str(), nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove)) {
        // An active text field keeps its own copy of the text and writes it back over the buffer in
        // every frame; a field of a new ID for every opened text drops that copy, so the old
        // document can't overwrite the one just opened.
        // The form over the editor is drawn by SFML, which ImGui knows nothing of: a click on the
        // form's field would also activate the text field under it, and the name typed would land
        // in the document too. While a form is open the field is let go and takes no input.
        if (inputBlocked && ImGui::GetActiveID() != 0) ImGui::ClearActiveID();
        ImGui::BeginDisabled(inputBlocked);
        ImGui::PushID(static_cast<int>(buffer.revision()));
        // A text that would not survive an edit is shown, never written back.
        const ImGuiInputTextFlags access = document.openDocument.readOnly
                                               ? ImGuiInputTextFlags_ReadOnly
                                               : ImGuiInputTextFlags_AllowTabInput | ImGuiInputTextFlags_CallbackEdit;
        const bool edited = ImGui::InputTextMultiline("##input", buffer.writableRoom(), EditorBuffer::capacity,
                                                      ImVec2(-1.f, -1.f), access, &insertGeneratedPassword);
        if (edited) {
            buffer.adoptWritten();
            document.textEdited();
        }
        ImGui::PopID();
        ImGui::EndDisabled();
    }
    ImGui::End();
}

void EditorPanel::updateContextMenu(const Frame& frame) {
    const sf::RectangleShape& pointerRect = frame.pointerRect;
    contextLabel.setPosition(contextBox.getPosition() + sf::Vector2f(10.f, 0.f));
    if (frame.pressed(sf::Mouse::Right) || frame.held(sf::Mouse::Right)) contextBox.setPosition(pointerRect.getPosition());
    if (!hits(pointerRect, contextBox)) contextBox.setPosition(parked);
    if (frame.pressedOn(contextLabel)) {
        generateRequested = true;
        // The space makes the focused text field report an edit, whose callback inserts the password.
        spacePending = true;
        contextBox.setPosition(parked);
    }
    contextHighlight.setPosition(hits(pointerRect, contextLabel) ? contextBox.getPosition() : parked);
}

void EditorPanel::draw(sf::RenderTarget& target, bool editorOpen) const {
    target.draw(contextBox);
    target.draw(contextHighlight);
    target.draw(contextLabel);
    if (editorOpen) target.draw(exitButton);
}

void EditorPanel::insertPassword(ImGuiInputTextCallbackData& data) {
    generateRequested = false;
    // The menu's space sits just before the cursor, wherever the cursor is; an edit that left
    // something else there (the space was already deleted again) is the user's and stays as it is.
    if (data.CursorPos <= 0 || data.Buf[data.CursorPos - 1] != ' ') return;
    // Too long to fit: nothing is marked, so the text stays as it was, the space included.
    if (data.BufTextLen + insertedLength + 1 >= data.BufSize) return;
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

    // The password takes the space's place; the text around it stays as it was.
    const int at = data.CursorPos - 1;
    data.DeleteChars(at, 1);
    data.InsertChars(at, inserted.data(), inserted.data() + inserted.size());
    data.CursorPos = at + insertedLength;
    data.SelectionStart = data.SelectionEnd = data.CursorPos;
}

int insertGeneratedPassword(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag != ImGuiInputTextFlags_CallbackEdit) return 0;
    auto* panel = static_cast<EditorPanel*>(ImGui::GetIO().UserData);
    if (panel != nullptr && panel->generateRequested) panel->insertPassword(*data);
    return 0;
}
