#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SFML/Graphics.hpp>

#include "ui/ContentPanels.h"
#include "app/FramePacing.h"
#include "app/WakingThreads.h"
#include "app/FrameProbe.h"
#include "ui/Frame.h"
#include "app/EditorFonts.h"
#include "app/ImGuiSfml.h"
#include "app/WindowLayout.h"
#include "ui/FallbackFonts.h"
#include "ui/Pointer.h"
#include "ui/StatusLine.h"
#include "ui/Style.h"
#include "documents/WorkDrafts.h"
#include "auth/Session.h"
#include "auth/SetupScreen.h"
#include "auth/UnlockScreen.h"
#include "browser/BrowserState.h"
#include "browser/ListingReload.h"
#include "browser/DrivePanel.h"
#include "browser/FileListPanel.h"
#include "browser/SearchBar.h"
#include "documents/ConfirmDialog.h"
#include "documents/DocumentState.h"
#include "documents/EditorPanel.h"
#include "documents/ExportPopup.h"
#include "documents/FileMenu.h"
#include "documents/OptionsPopup.h"
#include "documents/UnsavedChanges.h"
#include "platform/InstanceLock.h"
#include "platform/Services.h"
#include "platform/TimeSource.h"
#include "platform/WindowWait.h"
#include "tools/DonatePanel.h"
#include "tools/GeneratorPanel.h"
#include "tools/WifiGuard.h"
#include "ui/Keystrokes.h"
#include "ui/Requests.h"

struct AppOptions {
    // The loop keeps to 144 frames per second; unlimited, its full-rate frames run back to back.
    bool limitFrameRate = true;
    // What the loop waits with; null for the system's (real sleeps, the window's events).
    LoopHost* loopHost = nullptr;
    // Hears later starts on the vault's folder, which ask for its window; null when none can.
    InstanceLock* instance = nullptr;
    // Hears each step of a frame end (bench/FrameBench); null in the program.
    FrameProbe* probe = nullptr;
};

// The whole running vault: the window, every screen and panel, and the named state they share.
// It calls the panels in a fixed order each frame; each receives the frame (window, input,
// time, pointer), the services it names and the state it reads or changes, never the App. Its
// state is private; tests and benchmarks reach it through AppHarness (tests/support).
class App {
public:
    explicit App(const Services& services, AppOptions options = {});
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App();

    // One turn of the program's loop: waits until the next frame is due, reading the window's
    // events meanwhile, runs the frame, and decides when the next one is due (FramePacer). False
    // when the loop host ended the wait without a frame (a test's horizon).
    bool loopStep();
    // One frame: the event pass, clear, the update pass, both draw passes, display.
    void runFrame();
    // The event pass over the window's pending events.
    void processEvents();
    // Everything the event pass does for one event.
    void handleEvent(const sf::Event& event);
    // The frame after the event pass.
    void renderFrame();
    // The panels' pass. They ask for what reaches beyond themselves (a save, a lock, a rescan, a
    // new listing, a pop-up, the editor's closing) in requests; the App carries that out at its end, after every panel has run
    // and before anything is drawn: each panel sees the same state whatever its place in the
    // order, and what was asked shows in the frame it was asked in.
    void update();
    void drawPanels();
    void drawOverlays();
    // Ends the ImGui backend; the window loop has ended.
    void shutdown();
    // Locks an unlocked vault: seals the editor's work for the next unlock, wipes every secret
    // (keys, the editor's text and ImGui's copies, the generated password), and shows the unlock
    // screen. The auto-lock, the padlock icon and Ctrl+L all lock through it.
    void lockVault();
    // The browser, the editor, the menu and the tools act and draw only while the vault is
    // unlocked and its window has focus. This is that check, made here for all of them; a frame
    // asks again after each step that may lock or unlock.
    [[nodiscard]] bool inUse() { return session.stage == VaultStage::unlocked && frame().hasFocus(); }

    // What the panels see of this frame: the window, input queries, window size, time, the
    // pointer rectangles and presses. The App reads its own input through it too.
    [[nodiscard]] Frame frame() {
        const sf::Vector2f size = layout.layoutSize();
        return Frame{window, levels(), *services.time, PointerRect, ClickMarker, pointerButtons,
                     sf::Vector2i(static_cast<int>(size.x), static_cast<int>(size.y)), layout.scale()};
    }
    // The window is still open: the loop goes on.
    [[nodiscard]] bool windowOpen() const { return window.isOpen(); }

private:
    friend class AppHarness;

    // The loop's sleep, and the helper threads that cut it short when their work is done.
    WindowWait windowWait;
    WakingThreads wakingThreads;
    Services services;
    AppOptions options;
    // The screen the window opens on, read once before anything is loaded: its scale picks the
    // set of pictures and the window's start size.
    ScreenFacts startScreen = services.screen != nullptr ? services.screen->beforeWindow() : ScreenFacts{};
    ImGuiSfml imgui;
    // When ImGui's frame last began.
    sf::Time imguiUpdatedAt;
    bool imguiUpdated = false;
    // The editor's font at the zoom's size, with the fallbacks and glyphs added as they are shown.
    EditorFonts editorFonts{"src/Fonts/consolas.TTF", fallbackFontPaths()};
    // The buffer's changes() and revision() when the editor's text was last looked through for glyphs.
    std::uint64_t glyphsSeenChanges = 0;
    std::uint64_t glyphsSeenRevision = ~std::uint64_t{0};

    sf::RenderWindow window;
    sf::Event event{};
    sf::RectangleShape upperSeparator;
    sf::RectangleShape lowerSeparator;
    sf::Image windowIcon;
    sf::RectangleShape PointerRect;
    sf::RectangleShape ClickMarker;
    // The presses the event pass saw since the last update pass.
    PointerButtons pointerButtons;
    // The keys pressed and the text typed since the last update pass, for the vault's own text fields.
    Keystrokes keystrokes;
    // Keys down as the window's events tell, and those that were down when the vault unlocked
    // and are not let go since: their repeats type nothing into the text.
    std::vector<sf::Keyboard::Key> keysDown;
    std::vector<sf::Keyboard::Key> heldFromUnlock;
    // Keys, buttons, pointer and focus as the window's events tell them; the event pass feeds it.
    TrackedInput tracked;
    // A move of the pointer over the focused window was handled since the last update pass.
    bool pointerMovedSinceUpdate = false;

    // The font the tool bar, pop-ups and dialogs share, and every picture the window draws.
    Style style{startScreen.scale};

    Session session{*services.time};
    BrowserState browser;
    ContentPanels content;
    GuardState guard{*services.time};
    // What the event and update passes asked for so far this frame; emptied where it is applied.
    Requests requests;
    DocumentState document;
    // The question before unsaved edits would be dropped, and the action that waits for it.
    UnsavedChanges unsaved;
    // Asks it: Save, Discard or Cancel.
    ConfirmDialog unsavedDialog{style};
    // A file that is a program by its execute bit alone, waiting for the user's Yes, and the
    // question: Yes or No.
    std::optional<Requests::StartProgram> programToStart;
    ConfirmDialog startDialog{style};
    // Encrypted drafts of unsaved edits.
    WorkDrafts drafts{services};
    // What became of the user's last action on a document, shown on the tool bar.
    StatusLine status{style.fallbacks};
    // Since the generator's last copy; the clipboard is emptied clipboardEraseSeconds after it.
    Clock clipboardClock{*services.time};
    std::int32_t clipboardEraseSeconds = 10;
    // Long lines wrap at the editor's edge; the options pop-up turns it off and on.
    bool softWrap = true;
    // The editor's caret drawn steadily instead of blinking; the options pop-up turns it on and off.
    bool steadyCaret = false;

    SetupScreen setupScreen{services.keyboardLayout, *services.random, style.fallbacks, style.pictures};
    UnlockScreen unlockScreen{*services.random, style.fallbacks, style.pictures};
    // The only panel on the heap: a rescan replaces it whole.
    std::unique_ptr<DrivePanel> drivePanel;
    std::vector<DriveTile> driveTiles;
    // Size queries of volumes that stopped answering, kept across rescans.
    DriveSizeProbes driveSizeProbes;
    FileListPanel fileListPanel{*services.time, *services.shell, style.fallbacks, style.pictures};
    IconSet iconSet{style.pictures};
    EditorPanel editorPanel{*services.time, services.random, *services.clipboard, document.editorBuffer, editorFonts,
                            style.pictures};
    SearchBar searchBar{style.fallbacks, style.pictures};
    FileMenu fileMenu{*services.time, *services.shell, style};
    ExportPopup exportPopup{*services.time, style};
    OptionsPopup optionsPopup{*services.time, style};
    GeneratorPanel generatorPanel{*services.random, *services.clipboard, style.pictures};
    DonatePanel donatePanel{*services.shell, style.pictures};

    // The window's logical size, scale and scroll; the view follows it.
    WindowLayout layout;
    // A scroll bar's thumb held by the pointer, and where along its axis it was taken.
    std::optional<WindowLayout::Axis> thumbHeld;
    float thumbTakenAt = 0.f;
    sf::RectangleShape scrollTrack;
    sf::RectangleShape scrollThumb;
    sf::Vector2u createdSize;
    // The window was resized since it was created; its title then says so.
    bool resizedOnce = false;
    SystemLoopHost systemLoopHost{windowWait};
    FramePacer pacer;
    // Events read while the loop waited; the next event pass handles them first.
    std::vector<sf::Event> waitingEvents;
    // Since the last pacing decision: events whose effect shows a frame later.
    int settlingEvents = 0;
    // Enter in the browser rescans the drives once per press, not per event while it is held:
    // rescanning reloads every tile's textures and fonts.
    PressEdge rescanEnterPress;

    void createWindow(const sf::String& title, sf::Vector2u size);
    // A new size of the window: the view and the layout follow, the window stays.
    void followResize(sf::Vector2u size);
    // The scroll bars take the wheel over them, a horizontal wheel anywhere and drags of their
    // thumbs; true when the event was theirs.
    bool scrollWindow(const sf::Event& event);
    void drawScrollBars();
    // The overlays drawn while the vault is in use.
    void drawPanelOverlays(const Frame& now);
    // The scale the screen gives the window now (1 without a screen service).
    [[nodiscard]] float screenScale();
    void updateSeparators();
    // What the panels read of keys, buttons, pointer and focus: the tracked events, unless the
    // services script levels instead.
    [[nodiscard]] const Input& levels() const {
        return services.input != nullptr ? *services.input : static_cast<const Input&>(tracked);
    }
    // A key's level as the last event left it (no press of the frame kept past its release).
    [[nodiscard]] bool keyDownNow(sf::Keyboard::Key key) const {
        return services.input != nullptr ? services.input->keyPressed(key) : tracked.keyDown(key);
    }
    void updatePointerMoved();
    void updatePointerRects();
    LoopHost& loopHost() { return options.loopHost != nullptr ? *options.loopHost : systemLoopHost; }
    // Waits until the next frame is due; false when the host ended the wait first.
    bool waitForFrame();
    // Carries out requests, in this order: the save (while the key is there), the document
    // opened, the listing read again, the editor closed, the pop-up opened, the drive rescan,
    // the lock.
    void applyRequests();
    // Runs a requested save; a saved text is no longer unsaved, and a save the question asked
    // for lets its action go on.
    void saveDocument();
    // Runs a requested Save As: the editor then holds the new document, saved.
    void saveDocumentAs(const std::string& path);
    // A document asked for by the file list opens, once the question about unsaved edits (if
    // any) is answered.
    void openRequested(const Requests::OpenDocument& asked);
    // Opens the unsaved-changes dialog while the question waits for an answer.
    void askIfPending();
    // The dialog's buttons, left to right.
    struct UnsavedButton {
        enum : int { save, discard, cancel };
    };
    // Shows the question while one is asked and carries out the answer.
    void updateUnsavedDialog(const Frame& now, bool active);
    // Asks whether to start a file that is a program by its execute bit alone; asked at every
    // start. Yes starts it (after the question about unsaved edits, if any), No does nothing.
    void askToStart(const Requests::StartProgram& asked);
    struct StartButton {
        enum : int { yes, no };
    };
    void updateStartDialog(const Frame& now, bool active);
    // The editor's font size: its zoom times the size at zoom 1.
    [[nodiscard]] float editorPixels() const { return editorPanel.zoom * EditorFonts::basePixels; }
    // Reports the characters the editor shows that its font lacks (the title, the text's changed lines).
    void wantEditorGlyphs();
    // The keyboard's place follows the editor: a click in its text or a document opened takes it
    // there, the text letting go takes it to the file list. before: the place at the frame's start.
    void followEditorFocus(FocusPlace before);
    // Tells the probe, if there is one, that a step of the frame ended.
    void passed(const char* step) {
        if (options.probe != nullptr) options.probe->passed(step);
    }
    // A drive scan that could not read a volume at all says so on the status line.
    void reportScanProblem();
    // What the frame that began at start saw, for the pacing decision after it.
    FramePacer::FrameFacts pacingFacts(sf::Time start);
    // The next moment after which a clock changes what the vault does or shows.
    [[nodiscard]] sf::Time nextClockChange();
};
