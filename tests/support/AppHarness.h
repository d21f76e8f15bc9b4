#pragma once
// The App as the tests and benchmarks see it: it builds the real App and names the state they
// read and seed, and the passes of the loop they run one at a time. The App keeps its members
// private; this, its friend, is the one place that reaches them, so what tests touch is listed
// here and nowhere else.
#include <memory>
#include <vector>

#include "app/App.h"

class AppHarness {
public:
    explicit AppHarness(const Services& services, AppOptions options = {})
        : AppHarness(std::make_unique<App>(services, options)) {}

    // The loop's steps.
    bool loopStep() { return app->loopStep(); }
    // The App's helper threads are the system's own (through the wake that ends the loop's wait),
    // not a test's stand-in.
    [[nodiscard]] bool onSystemThreads() const {
        return app->services.threads == &app->wakingThreads ? &app->wakingThreads.inner() == &systemThreadStarter()
                                                            : app->services.threads == &systemThreadStarter();
    }
    void handleEvent(const sf::Event& event) { app->handleEvent(event); }
    void renderFrame() { app->renderFrame(); }
    void update() { app->update(); }
    void drawPanels() { app->drawPanels(); }
    void drawOverlays() { app->drawOverlays(); }
    void shutdown() { app->shutdown(); }
    void lockVault() { app->lockVault(); }
    [[nodiscard]] bool inUse() { return app->inUse(); }
    [[nodiscard]] Frame frame() { return app->frame(); }

private:
    std::unique_ptr<App> app;

    explicit AppHarness(std::unique_ptr<App> made)
        : app(std::move(made)),
          services(app->services),
          options(app->options),
          imgui(app->imgui),
          editorFonts(app->editorFonts),
          window(app->window),
          upperSeparator(app->upperSeparator),
          lowerSeparator(app->lowerSeparator),
          PointerRect(app->PointerRect),
          ClickMarker(app->ClickMarker),
          pointerButtons(app->pointerButtons),
          keystrokes(app->keystrokes),
          tracked(app->tracked),
          style(app->style),
          session(app->session),
          browser(app->browser),
          content(app->content),
          guard(app->guard),
          requests(app->requests),
          document(app->document),
          unsaved(app->unsaved),
          unsavedDialog(app->unsavedDialog),
          programToStart(app->programToStart),
          startDialog(app->startDialog),
          drafts(app->drafts),
          status(app->status),
          clipboardClock(app->clipboardClock),
          clipboardEraseSeconds(app->clipboardEraseSeconds),
          softWrap(app->softWrap),
          steadyCaret(app->steadyCaret),
          pacer(app->pacer),
          setupScreen(app->setupScreen),
          unlockScreen(app->unlockScreen),
          drivePanel(app->drivePanel),
          driveTiles(app->driveTiles),
          driveSizeProbes(app->driveSizeProbes),
          fileListPanel(app->fileListPanel),
          iconSet(app->iconSet),
          editorPanel(app->editorPanel),
          searchBar(app->searchBar),
          fileMenu(app->fileMenu),
          exportPopup(app->exportPopup),
          optionsPopup(app->optionsPopup),
          generatorPanel(app->generatorPanel),
          donatePanel(app->donatePanel),
          layout(app->layout) {}

public:
    // The App's state, by the names it has there.
    Services& services;
    AppOptions& options;
    ImGuiSfml& imgui;
    EditorFonts& editorFonts;
    sf::RenderWindow& window;
    sf::RectangleShape& upperSeparator;
    sf::RectangleShape& lowerSeparator;
    sf::RectangleShape& PointerRect;
    sf::RectangleShape& ClickMarker;
    PointerButtons& pointerButtons;
    Keystrokes& keystrokes;
    TrackedInput& tracked;
    Style& style;
    Session& session;
    BrowserState& browser;
    ContentPanels& content;
    GuardState& guard;
    Requests& requests;
    DocumentState& document;
    UnsavedChanges& unsaved;
    ConfirmDialog& unsavedDialog;
    std::optional<Requests::StartProgram>& programToStart;
    ConfirmDialog& startDialog;
    WorkDrafts& drafts;
    StatusLine& status;
    Clock& clipboardClock;
    std::int32_t& clipboardEraseSeconds;
    bool& softWrap;
    bool& steadyCaret;
    FramePacer& pacer;
    SetupScreen& setupScreen;
    UnlockScreen& unlockScreen;
    std::unique_ptr<DrivePanel>& drivePanel;
    std::vector<DriveTile>& driveTiles;
    DriveSizeProbes& driveSizeProbes;
    FileListPanel& fileListPanel;
    IconSet& iconSet;
    EditorPanel& editorPanel;
    SearchBar& searchBar;
    FileMenu& fileMenu;
    ExportPopup& exportPopup;
    OptionsPopup& optionsPopup;
    GeneratorPanel& generatorPanel;
    DonatePanel& donatePanel;
    // The window's logical size, scale and scroll.
    WindowLayout& layout;
};
