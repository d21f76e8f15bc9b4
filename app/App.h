#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <SFML/Graphics.hpp>

#include "app/FramePacing.h"
#include "app/ImGuiSfml.h"
#include "app/Pointer.h"
#include "app/StatusLine.h"
#include "auth/SetupScreen.h"
#include "auth/UnlockScreen.h"
#include "browser/DrivePanel.h"
#include "browser/FileListPanel.h"
#include "browser/SearchBar.h"
#include "docs/EditorPanel.h"
#include "docs/FileMenu.h"
#include "docs/OpenDocument.h"
#include "platform/Services.h"
#include "platform/TimeSource.h"
#include "tools/DonatePanel.h"
#include "tools/GeneratorPanel.h"
#include "tools/WifiGuard.h"

struct AppOptions {
    // The loop keeps to 144 frames per second; unlimited, its full-rate frames run back to back.
    bool limitFrameRate = true;
    // What the loop waits with; null for the system's (real sleeps, the window's events).
    LoopHost* loopHost = nullptr;
};

// The whole running vault: the window, every screen and panel, the stage, the key and the
// flags through which the panels talk to each other. Members are public: every panel entry
// point receives the App and references to the members it reads or changes.
class App {
public:
    explicit App(const Services& services, AppOptions options = {});
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App();

    // One turn of the program's loop: waits until the next frame is due, reading the window's
    // events meanwhile, runs the frame, and decides when the next one is due (FramePacer).
    void loopStep();
    // One frame: the event pass, clear, the update pass, both draw passes, display.
    void runFrame();
    // The event pass over the window's pending events.
    void processEvents();
    // Everything the event pass does for one event.
    void handleEvent(const sf::Event& event);
    // The frame after the event pass.
    void renderFrame();
    void update();
    void drawPanels();
    void drawOverlays();
    // Ends the ImGui backend; the window loop has ended.
    void shutdown();

    [[nodiscard]] bool hasFocus() const { return services.input->hasFocus(window); }
    [[nodiscard]] bool keyPressed(sf::Keyboard::Key key) const { return services.input->keyPressed(key); }
    [[nodiscard]] bool buttonPressed(sf::Mouse::Button button) const {
        return services.input->buttonPressed(button);
    }
    [[nodiscard]] bool leftButtonDown() const { return buttonPressed(sf::Mouse::Left); }
    [[nodiscard]] const TimeSource& time() const { return *services.time; }
    [[nodiscard]] sf::Vector2i windowSize() const {
        return sf::Vector2i(static_cast<int>(window.getSize().x), static_cast<int>(window.getSize().y));
    }

    Services services;
    AppOptions options;
    ImGuiSfml imgui;

    sf::RenderWindow window;
    sf::Event event{};
    sf::RectangleShape upperSeparator;
    sf::RectangleShape lowerSeparator;
    sf::Image windowIcon;
    sf::RectangleShape PointerRect;
    sf::RectangleShape ClickMarker;
    sf::Vector2f pointerSample;
    sf::Vector2f pointerSnapshot;
    Clock samplingClock;
    OpenDocument openDocument;
    SetupScreen setupScreen;
    UnlockScreen unlockScreen;
    // The only panel on the heap: a rescan replaces it whole.
    std::unique_ptr<DrivePanel> drivePanel;
    std::vector<DriveTile> driveTiles;
    // Size queries of volumes that stopped answering, kept across rescans.
    DriveSizeProbes driveSizeProbes;
    FileListPanel fileListPanel{*services.time};
    IconSet iconSet;
    EditorPanel editorPanel{*services.time, services.random};
    SearchBar searchBar;
    FileMenu fileMenu{*services.time};
    unsigned char DocumentIv[16] = {};
    std::int32_t disconnectFailures = 0;
    std::int32_t reconnectFailures = 0;
    WifiGuardState wifiGuardState{*services.time};
    GeneratorPanel generatorPanel;
    DonatePanel donatePanel;
    std::int32_t stage = 0;
    std::int32_t driveScroll = 0;
    std::int32_t fileScroll = 0;
    std::int32_t wheelDirection = 0;
    std::int32_t entryCount = 0;
    std::int32_t autoLockMinutes = 5;
    std::int32_t clipboardEraseSeconds = 10;

    bool keyActivity = false;
    bool pointerMoved = false;
    bool reloadListing = false;
    bool searchTyped = false;
    bool pathChanged = false;
    bool rescanRequested = false;
    bool rescanGuard = false;
    bool editorOpen = false;
    bool adapterDisconnected = false;
    bool reconnectDone = false;
    bool guardArmed = true;
    bool guardDone = false;
    bool optionsOpen = false;
    bool exportOpen = false;
    bool generatorOpen = false;
    bool donateOpen = false;

    std::string MasterKey;
    std::string pathText;
    std::string docTitle;
    Clock idleClock;
    Clock clipboardClock;
    EditorBuffer editorBuffer;
    // What became of the user's last action on a document, shown on the tool bar.
    StatusLine status;

private:
    sf::Vector2u createdSize;
    SystemLoopHost systemLoopHost;
    FramePacer pacer;
    // Events read while the loop waited; the next event pass handles them first.
    std::vector<sf::Event> waitingEvents;
    int eventsHandled = 0;  // since the last pacing decision
    sf::Vector2f pacedPointer;  // the pointer at the last pacing decision
    // Enter in the browser rescans the drives once per press, not per event while it is held.
    PressEdge rescanEnterPress;

    void createWindow(const sf::String& title, sf::Vector2u size);
    void recreateWindow();
    void updateSeparators();
    void updatePointerMoved();
    void updatePointerRects();
    LoopHost& loopHost() { return options.loopHost != nullptr ? *options.loopHost : systemLoopHost; }
    void waitForFrame();
    // What the frame that began at start saw, for the pacing decision after it.
    FramePacer::Frame pacingFacts(sf::Time start, sf::Time cost);
    // The next moment after which a clock changes what the vault does or shows.
    [[nodiscard]] sf::Time nextClockChange() const;
};
