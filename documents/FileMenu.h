#pragma once
#include <array>
#include <cstdint>
#include <string>

#include <SFML/Graphics.hpp>

#include "ui/FallbackText.h"
#include "ui/Pointer.h"
#include "platform/TimeSource.h"

class DurableIo;
class Keystrokes;
struct Chord;
class ShellLauncher;
class Style;
struct Frame;
enum class VaultStage;
struct ShownFolder;
struct DocumentState;
struct OpenDocument;
struct Requests;
struct SaveOutcome;
class StatusLine;

// The tool bar along the top of the unlocked vault with its tool tips, the name form (for New File
// and for Save As), the delete dialog, the save commands and the report-issue icon. Its icons ask for the export and
// options pop-ups; the App opens them. Each action but the report link has a key chord, named in
// its tool tip; the form and the dialog take Enter and Escape.
// Commands read new presses from Keystrokes (a held chord acts once); the form and the dialog take
// the keys they use, so nothing under them acts on those.
class FileMenu {
public:
    // The report-issue icon opens its page through shell; the form and the dialog draw with
    // style. Both must outlive the menu.
    FileMenu(const TimeSource& time, ShellLauncher& shell, const Style& style);
    // Sprites point at the menu's own textures.
    FileMenu(const FileMenu&) = delete;
    FileMenu& operator=(const FileMenu&) = delete;

    // Typing into the New-File form; runs for every event while the form is open, in any stage.
    void handleFormEvent(const Frame& frame, VaultStage stage, const sf::Event& event);
    // updateNewFile, updateDelete, updateToolTips, updatePopUpIcons and updateReportLink run only
    // while the vault is in use (unlocked, its window focused); the App checks that. updateSave and
    // updateLock run in every frame, told whether it is.
    // Ctrl+N or the icon opens the New-File form; in the form Enter creates (or saves as) the
    // typed name and Escape closes it.
    void updateNewFile(const Frame& frame, Keystrokes& keys, const ShownFolder& folder, Requests& requests,
                       StatusLine& status, DurableIo& files);
    // Ctrl+S or the save icon asks for a save, and for the folder to be read again where it stands
    // once it has run (a table's save adds a document).
    void updateSave(const Frame& frame, const Keystrokes& keys, bool inUse, Requests& requests);
    // Ctrl+Shift+S opens the name form for Save As, once per press, while the vault is in use and
    // a document that can be saved is open (else the status line says why); its button asks for
    // the text to be saved as the typed name in the folder shown. The form stays open until
    // saveAsFinished hears how it went.
    void updateSaveAs(const Keystrokes& keys, bool inUse, const DocumentState& document, StatusLine& status);
    // The App's answer to a Save As request: saved, the form closes; refused, it stays with the
    // reason in it.
    void saveAsFinished(const SaveOutcome& outcome);
    // The dialog names the open document's file, and a confirmed delete removes exactly that
    // file, then wipes the text and asks for the editor to close. True in the frame the file was
    // removed. Ctrl+D or the icon opens it; Escape keeps the file. Enter does nothing here: the
    // dialog shows no button as its default, and a removal is for good, so only a click deletes.
    [[nodiscard]] bool updateDelete(const Frame& frame, Keystrokes& keys, DocumentState& document,
                                    Requests& requests, StatusLine& status, DurableIo& files);
    void updateToolTips(const Frame& frame);
    // The pointer rests on an icon and its tool tip is still waiting for its delay.
    [[nodiscard]] bool toolTipPending() const;
    // The options and export icons, or Ctrl+, and Ctrl+E, ask for their pop-ups.
    void updatePopUpIcons(const Frame& frame, const Keystrokes& keys, Requests& requests);
    // The report-issue icon opens the issue form.
    void updateReportLink(const Frame& frame);
    // Asks for a lock once per press of the padlock icon or of Ctrl+L, while the vault is in use.
    void updateLock(const Frame& frame, const Keystrokes& keys, bool inUse, Requests& requests);
    // The bar and its icons; then, above whatever goes between, the form, the dialog and the tool
    // tip (hidden pieces sit off-screen).
    void drawBar(sf::RenderTarget& target, int width);
    void drawForms(sf::RenderTarget& target) const;
    // Closes the New-File form and the delete dialog, dropping what they were asked to do; the
    // pop-ups keep them closed while they are open.
    void closeForms();

    enum Icon { newFileIcon = 0, deleteIcon, saveIcon, optionsIcon, exportIcon, reportIcon, lockIcon, iconCount };
    static const char* const iconLabels[iconCount];
    // The chord of each icon's action, as its tool tip names it; empty for the report link.
    static const char* const iconChords[iconCount];
    // What the tool tip of an icon says: its label, and its chord when it has one.
    [[nodiscard]] static std::string toolTipFor(Icon icon);

    sf::RectangleShape bar;
    std::array<sf::Sprite, iconCount> icons;
    sf::Text toolTip;

    sf::RectangleShape formBackground;
    sf::Sprite nameField;
    FallbackText prompt;  // holds the typed name
    sf::Sprite createButton;
    sf::Text createLabel;
    // Why the typed name was refused, inside the form; empty until a refusal, and again once the
    // name changes.
    FallbackText formProblem;

    sf::RectangleShape deleteBackground;
    sf::Sprite deleteButton;
    sf::Text deleteLabel;
    sf::Sprite keepButton;
    sf::Text keepLabel;
    sf::Text deleteTitle;
    FallbackText deleteFileName;

    // The name form is open, for New File or for Save As (formPurpose).
    bool newFileFormOpen = false;
    enum class FormPurpose { newFile, saveAs };
    FormPurpose formPurpose = FormPurpose::newFile;
    bool createRequested = false;
    bool deleteDialogOpen = false;
    bool deleteConfirmed = false;
    // Emptied each time the form opens: a reopened form never starts from an earlier name.
    std::string typedName;
    Clock toolTipClock;

private:
    ShellLauncher* shell;

    // Creates the typed document; true when it was, false (with the reason in the form and on the
    // status line) when the name was refused or the file not made.
    bool createDocument(DurableIo& io, const ShownFolder& folder, Requests& requests, StatusLine& status);
    // Asks for the open text to be saved as the typed name; a refused name keeps the form, saying why.
    void askSaveAs(const ShownFolder& folder, Requests& requests, StatusLine& status);
    void openForm(FormPurpose purpose);
    void refuseName(const std::string& problem, StatusLine& status, const char* before = "Not created: ");
    void layOutForm(int width, int height);
    void layOutDeleteDialog(int width, int height);

    // The last tool-tip update found the pointer on an icon.
    bool iconHovered = false;
};
