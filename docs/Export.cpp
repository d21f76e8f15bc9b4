/*
 * Shows the export pop-up and writes the open document beside the shown folder's files, either as
 * plain text or encrypted. Each frame updateExportPopup lays out the menu's drawables, reads the
 * pointer and, on a press of the button, raises the document's exportRequested flag and calls one
 * of the two export methods. That method uses up the flag, builds the target path, prepares the
 * content and hands it to a durable write. The SaveOutcome it returns goes to the status line, and
 * the menu's reload clock then has the file list read again and the pop-up closed.
 */
#include <algorithm>
#include <iostream>
#include <string>

#include <imgui.h>

#include "Settings.h"
#include "app/App.h"
#include "app/Pointer.h"
#include "docs/DocumentCipher.h"
#include "docs/FileMenu.h"
#include "docs/OpenDocument.h"
#include "platform/DurableFile.h"
#include "platform/Paths.h"

namespace {

const sf::Vector2f parked(parkedCoordinate, parkedCoordinate);
// A press on the button counts only when more than this has passed since the button clock last
// restarted: one 0.2 s after it is ignored. The option arrows share that clock.
const sf::Time exportRepeat = sf::seconds(0.3f);

void reportError(const std::string& line) { std::cerr << line << '\n' << std::flush; }

// "plan.txt" -> "plan_Export.txt", "page.html" -> "page_Export.html", "notes" -> "notes_Export".
std::string exportName(const std::string& fileName) {
    // Only the last dot splits the name: "a.tar.gz" gives "a.tar_Export.gz", and ".notes", with
    // its dot at 0, gives "_Export.notes".
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos) return fileName + "_Export";
    return fileName.substr(0, dot) + "_Export" + fileName.substr(dot);
}

// The export file's path, built on a copy: the browser's folder text is never touched. Says why
// not in whyNot.
bool exportTarget(const std::string& folder, const std::string& fileName, std::string& target, std::string& whyNot) {
    if (fileName.empty()) {
        whyNot = "no document is open";
        reportError("Error exporting: " + whyNot);
        return false;
    }
    if (folder.empty()) {
        whyNot = "no folder is shown";
        reportError("Error exporting " + fileName + ": " + whyNot);
        return false;
    }
    target = Paths::join(folder, exportName(fileName));
    return true;
}

// Sets attempted so that the caller shows the reason; an outcome without it means no export was
// asked for and is passed over in silence.
SaveOutcome notExported(const std::string& reason) {
    SaveOutcome outcome;
    outcome.attempted = true;
    outcome.message = "Not exported: " + reason;
    return outcome;
}

// Replaces target whole, so an interrupted export never leaves half a file behind.
SaveOutcome writeExport(const std::string& target, const std::string& content, DurableIo& io) {
    std::string error;
    if (!DurableFile::write(target, Paths::asTextFile(content), error, io)) {
        reportError("Error exporting " + target + ": " + error);
        return notExported(error);
    }
    std::cout << "Saved at: " << target << '\n' << std::flush;
    SaveOutcome outcome;
    outcome.attempted = true;
    outcome.saved = true;
    outcome.message = "Exported " + Paths::fileName(target);
    return outcome;
}

void placeExportPopup(FileMenu& menu, int width) {
    // Only the close button and the title follow the window: at a width of 1280 they sit at 1230
    // and 640. The rest keeps fixed places.
    menu.exportCloseButton.setPosition(static_cast<float>(width - 50), 40.f);
    menu.exportTitle.setPosition(static_cast<float>(width / 2), 40.f);
    menu.exportNameBar.setPosition(300.f, 140.f);
    menu.exportNameCaption.setPosition(300.f, 140.f);
    // At 410, unless the caption's font runs longer than that.
    const sf::Vector2f captionEnd =
        menu.exportNameCaption.findCharacterPos(menu.exportNameCaption.getString().getSize());
    // findCharacterPos answers in window coordinates, so the caption has to be placed before it is
    // measured. A caption ending at 430 moves the name to 430; one ending at 395 leaves it at 410.
    menu.exportFileName.setPosition(std::max(410.f, captionEnd.x), 140.f);
    menu.exportModeCaptions.setPosition(300.f, 470.f);
    menu.plainBox.setPosition(580.f, 470.f);
    menu.encryptedBox.setPosition(580.f, 500.f);
    menu.exportButton.setPosition(300.f, 710.f);
    menu.exportButtonLabel.setPosition(320.f, 720.f);
}

void showPreview(const std::string& docTitle, ImGuiIO& io, const EditorBuffer& buffer) {
    io.FontGlobalScale = 1.f;
    // Only the editor's text field reads the user data, as its panel; the preview has no field.
    io.UserData = nullptr;
    ImGui::SetNextWindowPos(ImVec2(300.f, 140.f));
    ImGui::SetNextWindowSize(ImVec2(700.f, 300.f));
    ImGui::SetNextWindowFocus();
    // The visible title is the document's name; the fixed ID allows an empty one.
    const std::string title = docTitle + "###export";
    if (ImGui::Begin(title.c_str(), nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove)) {
        // Drawn unformatted, so a percent sign in the document is shown as it is and not read as a
        // format.
        ImGui::TextUnformatted(buffer.data());
    }
    // ImGui wants End after every Begin, also when Begin returned false.
    ImGui::End();
}

}  // namespace

SaveOutcome OpenDocument::exportPlain(const std::string& folder, const std::string& plaintext,
                                     const std::string& fileName, DurableIo& io) {
    if (!exportRequested) return {};
    // Cleared before anything can fail, so one request makes one attempt and a failed export is
    // not retried by itself.
    exportRequested = false;
    std::string target, whyNot;
    if (!exportTarget(folder, fileName, target, whyNot)) return notExported(whyNot);
    // The line break is added to the content even when the text is empty, so an empty document
    // exports as a lone line break.
    return writeExport(target, plaintext + "\n", io);
}

// Takes the key by value because it is moved into the cipher. The target is settled first, so a
// missing name or folder is reported without encrypting anything.
SaveOutcome OpenDocument::exportEncrypted(const std::string& folder, std::string key, const unsigned char* iv,
                                          const std::string& fileName, const EditorBuffer& buffer, DurableIo& io) {
    if (!exportRequested) return {};
    exportRequested = false;
    std::string target, whyNot;
    if (!exportTarget(folder, fileName, target, whyNot)) return notExported(whyNot);
    std::string hex;
    // A key the cipher refuses gives no text at all; an export file holding only a line break
    // would pass for an empty document.
    if (!DocumentCipher::encryptChecked(iv, buffer.text(), hex, std::move(key))) {
        reportError("Error exporting " + target + ": the text could not be encrypted");
        return notExported("the text could not be encrypted");
    }
    return writeExport(target, hex + "\n", io);
}

void FileMenu::parkExportPopup() {
    // The same ten pieces placeExportPopup places. A piece added there must be added here too, or
    // it stays on screen after the pop-up closes.
    sf::Transformable* const pieces[] = {&exportCloseButton, &exportTitle,        &exportNameBar,
                                         &exportNameCaption, &exportFileName,     &exportModeCaptions,
                                         &plainBox,          &encryptedBox,       &exportButton,
                                         &exportButtonLabel};
    for (sf::Transformable* piece : pieces) piece->setPosition(parked);
}

void updateExportPopup(FileMenu& menu, std::int32_t stage, App& app, bool& exportOpen,
                       const sf::RectangleShape& pointerRect, bool& generatorOpen, bool& optionsOpen, bool& editorOpen,
                       const std::string& docTitle, ImGuiIO& io, const unsigned char* iv, OpenDocument& doc,
                       const ListingReload& reload, const std::string& pathText, bool& donateOpen,
                       const EditorBuffer& buffer) {
    if (stage != 2 || !app.hasFocus()) return;
    const bool down = app.leftButtonDown();
    if (hits(pointerRect, menu.icons[FileMenu::exportIcon]) && down) {
        exportOpen = true;
        generatorOpen = false;
    }
    if (hits(pointerRect, menu.exportCloseButton) && down) exportOpen = false;
    if (!exportOpen) {
        menu.parkExportPopup();
        return;
    }

    // Repeated on every frame the pop-up is open, so no other form stays open with it and no
    // pending create or delete request is carried out behind it.
    menu.newFileFormOpen = false;
    menu.createRequested = false;
    menu.deleteDialogOpen = false;
    menu.deleteConfirmed = false;
    editorOpen = false;
    optionsOpen = false;
    donateOpen = false;
    // Placed before the boxes and the button are tested, since on the first open frame they are
    // still parked.
    placeExportPopup(menu, app.windowSize().x);
    menu.exportFileName.setString(docTitle);
    showPreview(docTitle, io, buffer);

    if (hits(pointerRect, menu.plainBox) && down) menu.exportMode = 0;
    if (hits(pointerRect, menu.encryptedBox) && down) menu.exportMode = 1;
    // Both ticks are drawn from exportMode, so choosing one box clears the other.
    menu.plainBox.setTextureRect(menu.exportMode == 0 ? FileMenu::boxTickedFrame : FileMenu::boxEmptyFrame);
    menu.encryptedBox.setTextureRect(menu.exportMode == 1 ? FileMenu::boxTickedFrame : FileMenu::boxEmptyFrame);

    const bool overButton = hits(pointerRect, menu.exportButton);
    menu.exportButton.setTextureRect(overButton ? FileMenu::buttonHoverFrame : FileMenu::buttonFrame);
    if (overButton && down && menu.buttonClock.getElapsedTime() > exportRepeat) {
        menu.buttonClock.restart();
        // The export methods do nothing without this flag; the one called just below clears it
        // again.
        doc.exportRequested = true;
        DurableIo& files = *app.services.durableIo;
        const SaveOutcome exported =
            menu.exportMode == 0 ? doc.exportPlain(pathText, buffer.text(), docTitle, files)
                                 : doc.exportEncrypted(pathText, Settings::exportKey, iv, docTitle, buffer, files);
        if (exported.attempted) {
            app.status.report(exported.saved ? StatusLine::Tone::done : StatusLine::Tone::failed, exported.message);
        }
        // Restarted after a failed export as well: the pop-up closes either way, and the status
        // line keeps the reason.
        menu.restartReloadClock();
    }
    // Right after an export the list is read again, so the new file shows, and the pop-up closes.
    if (menu.withinReloadWindow() && !doc.saveRequested) {
        // A pending save holds this back while the window lasts. Once exportOpen is false, the
        // next call parks the pieces and returns before it gets here, so the list is not reloaded
        // on every frame of the window.
        reload.request();
        exportOpen = false;
    }
}
