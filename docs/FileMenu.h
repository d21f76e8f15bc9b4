#pragma once
#include <array>
#include <cstdint>
#include <string>

#include <SFML/Graphics.hpp>

#include "app/Pointer.h"
#include "platform/TimeSource.h"

class App;
class DrivePanel;
class EditorBuffer;
class FileListPanel;
class StatusLine;
struct ImGuiIO;
struct OpenDocument;

// The browser state a file-menu action touches so that the file list reads the shown folder
// again, the way the browser's own navigation does.
struct ListingReload {
    bool& pathChanged;
    bool& reloadListing;
    std::int32_t& fileScroll;
    std::int32_t& entryCount;
    DrivePanel& drivePanel;
    FileListPanel& fileList;

    void request() const;
    // The same, keeping the list's scroll position (after a save, the folder is the same one).
    void requestInPlace() const;
};

// The tool bar along the top of the unlocked vault with its tool tips, the New-File form, the
// delete dialog, the save command and the report-issue icon. It also holds the drawables of the
// export and options pop-ups, whose updates live in Export.cpp and Options.cpp.
class FileMenu {
public:
    explicit FileMenu(const TimeSource& time);
    // Sprites point at the menu's own textures.
    FileMenu(const FileMenu&) = delete;
    FileMenu& operator=(const FileMenu&) = delete;

    // Typing into the New-File form; runs for every event while the form is open, in any stage.
    void handleFormEvent(App& app, const sf::RectangleShape& pointerRect, const sf::Event& event);
    void updateNewFile(App& app, const sf::RectangleShape& pointerRect, const std::string& pathText,
                       const ListingReload& reload, std::int32_t stage);
    void updateSave(App& app, const sf::RectangleShape& pointerRect, OpenDocument& doc, std::int32_t stage,
                    const ListingReload& reload);
    void updateDelete(App& app, const sf::RectangleShape& pointerRect, OpenDocument& doc, const ListingReload& reload,
                      bool& editorOpen, std::int32_t stage, const std::string& docTitle);
    void updateToolTips(App& app, const sf::RectangleShape& pointerRect, std::int32_t stage);
    // The pointer rests on an icon and its tool tip is still waiting for its delay.
    [[nodiscard]] bool toolTipPending() const;
    // The report-issue icon opens the issue form in every stage: the icon keeps its place even
    // where it is not drawn.
    void updateReportLink(App& app, const sf::RectangleShape& pointerRect);
    // The bar, the icons, the form, the dialog and both pop-ups (hidden pieces sit off-screen).
    void draw(App& app, std::int32_t stage);
    // Move every piece of a closed pop-up off-screen (Export.cpp, Options.cpp).
    void parkExportPopup();
    void parkOptionsPopup();

    enum Icon { newFileIcon = 0, deleteIcon, saveIcon, optionsIcon, exportIcon, reportIcon, iconCount };
    static const char* const iconLabels[iconCount];

    enum TextureIndex {
        newFileTexture = 0, deleteFileTexture, saveFileTexture, optionsTexture, exportTexture, attentionTexture,
        buttonTexture, panelTexture, fieldTexture, closeTexture, checkboxTexture, arrowTexture, optionsPanelTexture,
        textureCount
    };

    // Two frames side by side on the button texture, and on the check-box and arrow sheets.
    static const sf::IntRect buttonFrame;
    static const sf::IntRect buttonHoverFrame;
    static const sf::IntRect boxEmptyFrame;
    static const sf::IntRect boxTickedFrame;
    static const sf::IntRect minusArrowFrame;
    static const sf::IntRect plusArrowFrame;

    std::array<sf::Texture, textureCount> textures;
    sf::Font font;

    sf::RectangleShape bar;
    std::array<sf::Sprite, iconCount> icons;
    sf::Text toolTip;

    sf::RectangleShape formBackground;
    sf::Sprite nameField;
    sf::Text prompt;
    sf::Sprite createButton;
    sf::Text createLabel;

    sf::RectangleShape deleteBackground;
    sf::Sprite deleteButton;
    sf::Text deleteLabel;
    sf::Sprite keepButton;
    sf::Text keepLabel;
    sf::Text deleteTitle;
    sf::Text deleteFileName;

    sf::Sprite exportCloseButton;
    sf::Text exportTitle;
    sf::RectangleShape exportNameBar;
    sf::Text exportNameCaption;
    sf::Text exportFileName;
    sf::Text exportModeCaptions;
    sf::Sprite plainBox;
    sf::Sprite encryptedBox;
    sf::Sprite exportButton;
    sf::Text exportButtonLabel;
    // 0: plain text, 1: encrypted under the export key. Kept for the run.
    std::uint8_t exportMode = 0;

    sf::Sprite optionsCloseButton;
    sf::Text optionsTitle;
    std::array<sf::Sprite, 2> optionsPanels;
    sf::Text lockHeading;
    sf::Text lockCaption;
    sf::Text lockValue;
    sf::Sprite lockMinus;
    sf::Sprite lockPlus;
    sf::Text clipboardHeading;
    sf::Text clipboardCaption;
    sf::Text clipboardValue;
    sf::Sprite clipboardMinus;
    sf::Sprite clipboardPlus;

    bool newFileFormOpen = false;
    bool createRequested = false;
    bool deleteDialogOpen = false;
    bool deleteConfirmed = false;
    // Kept when the form closes, so a reopened form shows it again.
    std::string typedName;
    Clock toolTipClock;
    // Debounces the export button and the option arrows.
    Clock buttonClock;
    // Restarted by a save request and after an export; the list is reloaded shortly after.
    Clock reloadClock;

    void restartReloadClock();
    // Less than 0.1 s since a save request or an export restarted the reload clock.
    [[nodiscard]] bool withinReloadWindow() const;

private:
    void createDocument(const std::string& pathText, const ListingReload& reload, StatusLine& status);
    void layOutForm(int width, int height);
    void layOutDeleteDialog(int width, int height);

    // A press acts once, not on every frame it is held.
    PressEdge deletePress;
    PressEdge reportPress;
    PressEdge savePress;
    // A save was requested; the list is read again once it has run.
    bool reloadAfterSave = false;
    // The reload clock runs from the menu's construction; only a restart opens a window.
    bool reloadClockRestarted = false;
    // The last tool-tip update found the pointer on an icon.
    bool iconHovered = false;
};

// The export pop-up (defined in Export.cpp): previews the editor's text and writes it beside the
// shown folder's files as plain or encrypted text.
void updateExportPopup(FileMenu& menu, std::int32_t stage, App& app, bool& exportOpen,
                       const sf::RectangleShape& pointerRect, bool& generatorOpen, bool& optionsOpen, bool& editorOpen,
                       const std::string& docTitle, ImGuiIO& io, const unsigned char* iv, OpenDocument& doc,
                       const ListingReload& reload, const std::string& pathText, bool& donateOpen,
                       const EditorBuffer& buffer);
