/*
 * Turns clicks, key chords and typed text into new files, removed files and entries in Requests.
 * Creating and deleting happen here through DurableIo, while save, Save As, lock and the pop-ups
 * are only asked for and carried out by whoever reads the Requests. handleFormEvent edits
 * typedName and may set createRequested, which updateNewFile later consumes; updateDelete uses
 * deleteConfirmed in the same way. What is visible follows from newFileFormOpen and
 * deleteDialogOpen: the layout methods place or park the pieces by them, so they must run after a
 * flag changes and before the next drawing.
 */
#include "documents/FileMenu.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "Settings.h"
#include "ui/Frame.h"
#include "ui/Keystrokes.h"
#include "ui/Pointer.h"
#include "ui/DisplayText.h"
#include "ui/Requests.h"
#include "ui/StatusLine.h"
#include "ui/Style.h"
#include "ui/TypedText.h"
#include "ui/Shown.h"
#include "auth/Session.h"
#include "documents/DocumentState.h"
#include "documents/FileNameCheck.h"
#include "documents/OpenDocument.h"
#include "documents/ShownFolder.h"
#include "platform/DurableIo.h"
#include "platform/Paths.h"
#include "platform/ShellLauncher.h"
#include "platform/DiagnosticText.h"
#include "ui/SharpText.h"

namespace {

// Only the two backgrounds and the tool tip are given parked positions. The other pieces are
// placed at offsets from their background, so parking it takes them along.
const sf::Vector2f formParked(Parked::near, Parked::near);
const sf::Vector2f dialogParked(Parked::far, Parked::near);
const sf::Vector2f toolTipParked(Parked::toolTip, Parked::toolTip);
const sf::Color textGreen(26, 188, 156, 255);
const sf::Color iconDim(195, 195, 195, 255);
const sf::Time toolTipDelay = sf::seconds(0.6f);

// The origin lies inside the panel, so a position is neither its corner nor its centre: placed at
// (500, 280), the panel covers x 350 to 850 and y 180 to 530. The shape keeps a pointer to the
// texture, which must outlive it.
void setUpPanel(sf::RectangleShape& panel, const sf::Texture& texture) {
    panel.setSize(sf::Vector2f(500.f, 350.f));
    panel.setOrigin(150.f, 100.f);
    panel.setTexture(&texture);
}

void setUpButton(sf::Sprite& button, const Pictures& pictures) {
    pictures.put(button, Picture::button, SheetFrame::normal);
}

void showHover(sf::Sprite& button, const sf::RectangleShape& pointerRect) {
    showFrame(button, hits(pointerRect, button) ? SheetFrame::hover : SheetFrame::normal);
}

void reportError(const std::string& line) { DiagnosticText::writeLine(std::cerr, line); }

// The tool bar's chords; none of them is a key of the editor or its find bar.
using Key = sf::Keyboard::Key;
// The first flag is Ctrl and the second is Shift, so saveChord and saveAsChord differ only in the
// last one. The texts in iconChords name the same keys and have to change with them.
constexpr Chord newFileChord{Key::N, true};
constexpr Chord deleteChord{Key::D, true};
constexpr Chord saveChord{Key::S, true};
constexpr Chord saveAsChord{Key::S, true, true};
constexpr Chord optionsChord{Key::Comma, true};
constexpr Chord exportChord{Key::E, true};
constexpr Chord lockChord{Key::L, true};

}  // namespace

// Indexed by Icon, as are iconChords, the icon positions and the pictures in the sheet; a new icon
// needs its entry at the same index in each of them.
const char* const FileMenu::iconLabels[FileMenu::iconCount] = {
    "<New File>", "<Delete File>", "<Save File>", "<Options>", "<Export File>", "<Report Issue>", "Lock",
};

const char* const FileMenu::iconChords[FileMenu::iconCount] = {
    "Ctrl+N", "Ctrl+D", "Ctrl+S", "Ctrl+,", "Ctrl+E", "", "Ctrl+L",
};

// Gives "<New File> (Ctrl+N)" for newFileIcon, and just "<Report Issue>" for reportIcon, whose
// chord is empty.
std::string FileMenu::toolTipFor(Icon icon) {
    const std::string chord = iconChords[icon];
    return std::string(iconLabels[icon]) + (chord.empty() ? "" : " (" + chord + ")");
}

FileMenu::FileMenu(const TimeSource& time, ShellLauncher& shell, const Style& style)
    : toolTipClock(time), shell(&shell) {
    const sf::Font& font = style.font;
    const Pictures& pictures = style.pictures;

    bar.setPosition(0.f, 0.f);
    bar.setFillColor(sf::Color(29, 44, 50, 255));
    // In Icon order, not from left to right: optionsIcon (index 3) sits at 166 and exportIcon
    // (index 4) at 130, so export is drawn to the left of options.
    const float iconX[iconCount] = {25.f, 60.f, 95.f, 166.f, 130.f, 200.f, 235.f};
    for (int i = 0; i < iconCount; ++i) {
        // The tool bar's sheet holds the icons in icon order.
        pictures.put(icons[i], Picture::toolbar, i);
        icons[i].setPosition(iconX[i], 6.f);
        icons[i].setColor(iconDim);
    }
    setUpText(toolTip, font, "", 15, sf::Color(205, 255, 255, 255));
    toolTip.setPosition(toolTipParked);

    setUpPanel(formBackground, pictures.texture(Picture::dialog));
    formBackground.setPosition(formParked);
    pictures.put(nameField, Picture::nameField);
    // The texts that show a typed name, a file name or a reason containing one are also given
    // style.fallbacks; the fixed labels get the main font alone.
    setUpText(prompt, font, style.fallbacks, "", 25, sf::Color::White);
    setUpButton(createButton, pictures);
    setUpText(createLabel, font, "Create File", 20, sf::Color::White);
    setUpText(formProblem, font, style.fallbacks, "", 16, sf::Color(255, 120, 100, 255));

    setUpPanel(deleteBackground, pictures.texture(Picture::dialog));
    deleteBackground.setPosition(dialogParked);
    setUpButton(deleteButton, pictures);
    setUpText(deleteLabel, font, "Delete File", 20, sf::Color::White);
    setUpButton(keepButton, pictures);
    setUpText(keepLabel, font, "Keep File", 20, sf::Color::White);
    setUpText(deleteTitle, font, "Delete the file: \n", 25, sf::Color::White);
    setUpText(deleteFileName, font, style.fallbacks, "", 25, textGreen);

    // Both open flags are still false, so the size of 0 by 0 is not used: the calls put every
    // field, button and label at its offset from a parked background.
    layOutForm(0, 0);
    layOutDeleteDialog(0, 0);
}

void FileMenu::handleFormEvent(const Frame& frame, VaultStage stage, const sf::Event& event) {
    // A vault that locks with the form open must not collect the master password typed into the
    // unlock screen as a file name (it would be shown, printed and written as a path).
    if (!newFileFormOpen || stage != VaultStage::unlocked) return;
    const sf::RectangleShape& pointerRect = frame.pointerRect;

    if (event.type == sf::Event::TextEntered) {
        const bool backspace = frame.keyPressed(sf::Keyboard::BackSpace);
        const bool enter = frame.keyPressed(sf::Keyboard::Enter);
        // Kept to see whether the event changed the name. One that leaves it alone, such as Enter,
        // also leaves the refusal standing.
        const std::string before = typedName;
        if (!backspace && !enter) {
            static_cast<void>(appendTyped(typedName, event.text.unicode));
        } else if (backspace && !enter) {
            eraseLastCharacter(typedName);
        }
        // A refusal speaks of the name it was given.
        if (typedName != before) formProblem.setString("");
    }
    showHover(createButton, pointerRect);
    // Checked for each event, whatever its type. Several events during one press only set the same
    // flag again, so updateNewFile still sees a single request.
    if (frame.pressedOn(createButton) && !typedName.empty()) createRequested = true;
}

// All positions derive from the background's. In a 1000 by 700 window an open form's background is
// at (500, 280), the name field at (390, 270) and the button at (520, 450).
void FileMenu::layOutForm(int width, int height) {
    formBackground.setPosition(newFileFormOpen ? sf::Vector2f(static_cast<float>(width / 2),
                                                              static_cast<float>(height / 2 - 70))
                                               : formParked);
    const sf::Vector2f at = formBackground.getPosition();
    nameField.setPosition(at - sf::Vector2f(110.f, 10.f));
    prompt.setPosition(at - sf::Vector2f(80.f, 60.f));
    const bool saveAs = formPurpose == FormPurpose::saveAs;
    createLabel.setString(saveAs ? "Save As" : "Create File");
    // The "<" marks the typing position and is not part of typedName: typing notes shows "Name
    // your file:", an empty line, then "notes<".
    const std::string shown = (saveAs ? "Save as:\n\n" : "Name your file:\n\n") + typedName + "<";
    prompt.setString(sf::String::fromUtf8(shown.begin(), shown.end()));
    formProblem.setPosition(at + sf::Vector2f(-110.f, 120.f));
    createButton.setPosition(at + sf::Vector2f(20.f, 170.f));
    createLabel.setPosition(createButton.getPosition() + sf::Vector2f(25.f, 10.f));
}

// Works in a fixed order: keys and clicks first, then the request, then the layout, so a form
// opened or closed in this frame is already placed or parked when it is drawn.
void FileMenu::updateNewFile(const Frame& frame, Keystrokes& keys, const ShownFolder& folder, Requests& requests,
                             StatusLine& status, DurableIo& files) {
    if (newFileFormOpen) {
        // The form's keys are its own: the Enter that creates rescans no drives.
        if (keys.take(Key::Enter) && !typedName.empty()) createRequested = true;
        // closeForms also drops createRequested, so an Escape taken in the same frame as Enter or
        // a click on the button cancels the creation.
        if (keys.take(Key::Escape)) closeForms();
    } else if (folder.drivesListed && !deleteDialogOpen &&
               (frame.pressedOn(icons[newFileIcon]) || keys.pressed(newFileChord))) {
        openForm(FormPurpose::newFile);
    }
    if (createRequested) {
        // Cleared before acting, so a refused name is tried once and then waits for another Enter
        // or click.
        createRequested = false;
        // A Save As leaves the form open here, because its outcome is not known yet;
        // saveAsFinished closes it. A new file is made at once, so its form closes on success.
        if (formPurpose == FormPurpose::saveAs) {
            askSaveAs(folder, requests, status);
        } else if (createDocument(files, folder, requests, status)) {
            newFileFormOpen = false;
            typedName.clear();
        }
    }
    const sf::Vector2i size = frame.windowSize();
    layOutForm(size.x, size.y);
}

void FileMenu::openForm(FormPurpose purpose) {
    newFileFormOpen = true;
    formPurpose = purpose;
    typedName.clear();
    formProblem.setString("");
}

// The status line gets the prefix and the form the bare reason: for a taken name, "Not created:
// notes.txt already exists" and "notes.txt already exists".
void FileMenu::refuseName(const std::string& problem, StatusLine& status, const char* before) {
    status.failed(before + problem);
    formProblem.setString(sf::String::fromUtf8(problem.begin(), problem.end()));
}

// Checks the folder, then the name, then tries the creation. Each failure returns false before
// anything is reloaded, which keeps the form open with the typed name in it for correction.
bool FileMenu::createDocument(DurableIo& io, const ShownFolder& folder, Requests& requests, StatusLine& status) {
    // The document goes into the folder the browser shows, also when a typed path lacks its "/".
    const std::string& pathText = folder.path;
    if (pathText.empty()) {
        reportError("Error creating file: no folder is shown");
        refuseName("no folder is shown", status);
        return false;
    }
    std::string problem;
    // An empty result means the name was refused, with the reason in problem. From here on the
    // returned name is used for the path and the messages, not typedName.
    const std::string name = newDocumentName(typedName, Paths::nameRules(), problem);
    if (name.empty()) {
        reportError("Error creating file: " + problem);
        refuseName(problem, status);
        return false;
    }
    const std::string path = Paths::join(pathText, name);
    DiagnosticText::writeLine(std::cout, path);
    // Exclusive creation: an existing document of that name is never truncated.
    if (io.createNew(path) == 0) {
        DiagnosticText::writeLine(std::cout, "File created and written successfully at " + path);
        status.done("Created " + name);
        requests.reloadListing(Requests::Listing::reload);
        return true;
    }
    // Copied at once, because the writes and reports below may change errno before it is compared
    // and turned into text.
    const int failure = errno;
    if (failure == EEXIST) {
        reportError("Error creating file: " + path + " already exists; it was left unchanged");
        refuseName(name + " already exists", status);
    } else {
        reportError("Error opening file for writing.");
        refuseName(name + ": " + std::strerror(failure), status);
    }
    return false;
}

// Writes no file. It checks the folder and the name, then leaves the full path in requests.saveAs;
// a refusal returns before either request is set.
void FileMenu::askSaveAs(const ShownFolder& folder, Requests& requests, StatusLine& status) {
    if (folder.path.empty()) {
        reportError("Error saving as: no folder is shown");
        refuseName("no folder is shown", status, "Not saved: ");
        return;
    }
    std::string problem;
    const std::string name = newDocumentName(typedName, Paths::nameRules(), problem);
    if (name.empty()) {
        reportError("Error saving as: " + problem);
        refuseName(problem, status, "Not saved: ");
        return;
    }
    requests.saveAs = Paths::join(folder.path, name);
    requests.reloadListing(Requests::Listing::reloadInPlace);
}

// An outcome that arrives after the form was closed, or reopened for a new file, is ignored. One
// that was not saved but has no reason closes the form too, as there would be nothing to show in
// it.
void FileMenu::saveAsFinished(const SaveOutcome& outcome) {
    if (!newFileFormOpen || formPurpose != FormPurpose::saveAs) return;
    if (outcome.saved || outcome.reason.empty()) {
        newFileFormOpen = false;
        typedName.clear();
        formProblem.setString("");
        return;
    }
    // The form and typedName stay as they are, so the user can change the name and try again.
    formProblem.setString(sf::String::fromUtf8(outcome.reason.begin(), outcome.reason.end()));
}

// A press while the name form or the delete dialog is open is dropped without a message. Otherwise
// a missing document is reported first, then a read-only one, and only then does the form open.
void FileMenu::updateSaveAs(const Keystrokes& keys, bool inUse, const DocumentState& document, StatusLine& status) {
    // A new press: a chord held from before is none.
    const bool keyStarted = keys.pressed(saveAsChord);
    if (!inUse || !keyStarted || newFileFormOpen || deleteDialogOpen) return;
    const OpenDocument& doc = document.openDocument;
    if (!document.isOpen()) {
        status.failed("Not saved: no document is open");
    } else if (doc.readOnly) {
        status.failed("Not saved: " + Paths::fileName(doc.path) + " is read-only, " + notEditableReason);
    } else {
        openForm(FormPurpose::saveAs);
    }
}

// Raises the request without checking whether a document is open or a form is showing; the code
// that acts on requests.save has to deal with both.
void FileMenu::updateSave(const Frame& frame, const Keystrokes& keys, bool inUse, Requests& requests) {
    // A press of the chord (Ctrl+Shift+S is Save As) or a click on the icon is one save, however
    // long it is held: each save rewrites the file and reads the folder again.
    const bool keyStarted = keys.pressed(saveChord);
    if (!inUse) return;
    if (keyStarted || frame.pressedOn(icons[saveIcon])) {
        requests.save = true;
        requests.reloadListing(Requests::Listing::reloadInPlace);
    }
}

// Offsets work as in layOutForm. In a 1000 by 700 window the delete button is at (400, 450), the
// keep button at (650, 450), and the file name at (400, 260), 30 pixels below the title.
void FileMenu::layOutDeleteDialog(int width, int height) {
    deleteBackground.setPosition(deleteDialogOpen ? sf::Vector2f(static_cast<float>(width / 2),
                                                                 static_cast<float>(height / 2 - 70))
                                                  : dialogParked);
    const sf::Vector2f at = deleteBackground.getPosition();
    deleteButton.setPosition(at + sf::Vector2f(-100.f, 170.f));
    deleteLabel.setPosition(deleteButton.getPosition() + sf::Vector2f(23.f, 12.f));
    keepButton.setPosition(at + sf::Vector2f(150.f, 170.f));
    keepLabel.setPosition(keepButton.getPosition() + sf::Vector2f(28.f, 12.f));
    deleteTitle.setPosition(at + sf::Vector2f(-100.f, -50.f));
    deleteFileName.setPosition(at + sf::Vector2f(-100.f, -20.f));
}

bool FileMenu::updateDelete(const Frame& frame, Keystrokes& keys, DocumentState& document, Requests& requests,
                            StatusLine& status, DurableIo& files) {
    const sf::RectangleShape& pointerRect = frame.pointerRect;
    const OpenDocument& doc = document.openDocument;

    // With the name form open the chord is ignored, while a click on the icon still counts.
    const bool asked = frame.pressedOn(icons[deleteIcon]) || (!newFileFormOpen && keys.pressed(deleteChord));
    if (asked && !deleteDialogOpen) {
        if (document.isOpen()) {
            deleteDialogOpen = true;
        } else {
            status.failed("Not deleted: no document is open");
        }
    }
    if (deleteDialogOpen) {
        showHover(deleteButton, pointerRect);
        showHover(keepButton, pointerRect);
        // One removal attempt per press: a failing one is reported once, not in every frame the
        // button stays down.
        if (frame.pressedOn(deleteButton)) deleteConfirmed = true;
        if (frame.pressedOn(keepButton)) deleteDialogOpen = false;
        // Taken either way: under the dialog, Enter would start a drive scan.
        static_cast<void>(keys.take(Key::Enter));
        if (keys.take(Key::Escape)) deleteDialogOpen = false;
    }
    const sf::Vector2i size = frame.windowSize();
    layOutDeleteDialog(size.x, size.y);
    // The file the removal takes, by the name it has on disk (a saved table's is no longer the
    // table's).
    deleteFileName.setString(displayLine("\"" + Paths::fileName(doc.path) + "\" ?"));

    if (!deleteConfirmed) return false;
    // Cleared before the attempt. If the removal fails, the dialog stays open and another click is
    // needed to try again.
    deleteConfirmed = false;
    // The dialog may outlast its document, so this is checked again at the moment of removal and
    // not only when the dialog opens.
    if (!document.isOpen()) {
        status.failed("Not deleted: no document is open");
        deleteDialogOpen = false;
        layOutDeleteDialog(size.x, size.y);
        return false;
    }
    const std::string removed = doc.path;
    // A file's removal: a path that names a folder is never taken away.
    if (files.remove(removed) != 0) {
        // Saved before reporting, which may change errno; both messages below need the same value.
        const int failure = errno;
        reportError(std::string("Error deleting file: ") + std::strerror(failure));
        status.failed("Not deleted: " + Paths::fileName(removed) + ": " + std::strerror(failure));
        return false;
    }
    std::cout << "File deleted successfully." << '\n' << std::flush;
    status.done("Deleted " + Paths::fileName(removed));
    // Nothing of the deleted text stays to be shown, saved or exported.
    document.close();
    requests.closeEditor = true;
    deleteDialogOpen = false;
    requests.reloadListing(Requests::Listing::reload);
    // The layout above ran while the dialog was still open. Without this second one, its pieces
    // would stay on screen for the drawing that follows.
    layOutDeleteDialog(size.x, size.y);
    return true;
}

// The first icon hit in Icon order counts as hovered, and only that one is drawn white.
void FileMenu::updateToolTips(const Frame& frame) {
    const sf::RectangleShape& pointerRect = frame.pointerRect;
    int hovered = -1;
    for (int i = 0; i < iconCount && hovered < 0; ++i) {
        if (hits(pointerRect, icons[i])) hovered = i;
    }
    for (int i = 0; i < iconCount; ++i) icons[i].setColor(i == hovered ? sf::Color::White : iconDim);
    iconHovered = hovered >= 0;
    if (hovered < 0) {
        // Restarted in every update that finds no icon under the pointer, so the clock measures
        // the time since the pointer was last off the icons. Going straight from one icon to the
        // next does not restart it, and the next tip appears without a new wait.
        toolTipClock.restart();
        toolTip.setPosition(toolTipParked);
        return;
    }
    toolTip.setString(toolTipFor(static_cast<Icon>(hovered)));
    // Shown once the pointer has rested on the bar for a moment, then it follows the pointer.
    toolTip.setPosition(toolTipClock.getElapsedTime() > toolTipDelay
                            ? pointerRect.getPosition() + sf::Vector2f(0.f, 20.f)
                            : toolTipParked);
}

// The exact opposite of the test in updateToolTips: at precisely the delay the tip is still parked
// and still pending. It speaks of the last updateToolTips call, not of the pointer's present
// place.
bool FileMenu::toolTipPending() const { return iconHovered && toolTipClock.getElapsedTime() <= toolTipDelay; }

// requests.open holds one pop-up, so if both are asked for in the same frame, the export set last
// wins.
void FileMenu::updatePopUpIcons(const Frame& frame, const Keystrokes& keys, Requests& requests) {
    if (frame.pressedOn(icons[optionsIcon]) || keys.pressed(optionsChord)) requests.open = Requests::PopUp::options;
    if (frame.pressedOn(icons[exportIcon]) || keys.pressed(exportChord)) requests.open = Requests::PopUp::exportText;
}

void FileMenu::updateReportLink(const Frame& frame) {
    // Every opened page is a new browser tab, so a press opens one, however long it is held; and
    // only where the icon is drawn.
    if (frame.pressedOn(icons[reportIcon])) {
        shell->openWebPage(Settings::issueReportAddress);
    }
}

// Leaves an open name form open. After the lock, the stage check in handleFormEvent keeps typed
// text out of it.
void FileMenu::updateLock(const Frame& frame, const Keystrokes& keys, bool inUse, Requests& requests) {
    // A new press: a chord held from before is none.
    const bool keyStarted = keys.pressed(lockChord);
    if (inUse && (keyStarted || frame.pressedOn(icons[lockIcon]))) requests.lock = true;
}

// Changes state only and moves nothing: the pieces leave the screen at the next layOutForm and
// layOutDeleteDialog, which updateNewFile and updateDelete call. typedName keeps its text until
// openForm empties it.
void FileMenu::closeForms() {
    newFileFormOpen = false;
    formProblem.setString("");
    createRequested = false;
    deleteDialogOpen = false;
    deleteConfirmed = false;
}

// The bar is resized at each drawing, so it follows the window's width; this is why the method is
// not const.
void FileMenu::drawBar(sf::RenderTarget& target, int width) {
    bar.setSize(sf::Vector2f(static_cast<float>(width), 30.f));
    drawShown(target, bar);
    for (const sf::Sprite& icon : icons) target.draw(icon);
}

// Listed from back to front: panels, then the field and buttons, then their texts, with the tool
// tip last. A new piece belongs after its panel and before any text it carries.
void FileMenu::drawForms(sf::RenderTarget& target) const {
    drawEachShown(target, formBackground, deleteBackground, nameField, createButton, deleteButton, keepButton, prompt,
                  createLabel, deleteLabel, keepLabel, deleteTitle, deleteFileName, formProblem, toolTip);
}
