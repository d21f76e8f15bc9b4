#include "app/App.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <utility>

#include "app/AutoLock.h"
#include "ui/DisplayText.h"
#include "ui/Pointer.h"
#include "auth/LoginRecordStore.h"
#include "documents/OpenInEditor.h"
#include "documents/Options.h"
#include "documents/ShownFolder.h"
#include "platform/Paths.h"
#include "tools/WifiGuard.h"

namespace {

constexpr sf::Uint32 windowStyle = sf::Style::Default;  // title bar + resize + close
const sf::Color clearColour(49, 64, 70, 200);
// The status line sits on the tool bar, clear of its last icon.
constexpr float statusLineX = 300.f;

// The editor and export windows in the vault's own colours instead of ImGui's default blue.
void applyVaultStyle() {
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0.f;
    style.WindowBorderSize = 0.f;
    style.FrameRounding = 3.f;
    const auto rgb = [](int r, int g, int b, float a = 1.f) { return ImVec4(r / 255.f, g / 255.f, b / 255.f, a); };
    ImVec4* c = style.Colors;
    c[ImGuiCol_WindowBg] = rgb(38, 52, 57);
    c[ImGuiCol_ChildBg] = rgb(38, 52, 57);
    c[ImGuiCol_FrameBg] = rgb(31, 43, 48);
    c[ImGuiCol_FrameBgHovered] = rgb(31, 43, 48);
    c[ImGuiCol_FrameBgActive] = rgb(31, 43, 48);
    c[ImGuiCol_TitleBg] = rgb(29, 44, 50);
    c[ImGuiCol_TitleBgActive] = rgb(29, 44, 50);
    c[ImGuiCol_TitleBgCollapsed] = rgb(29, 44, 50);
    c[ImGuiCol_Text] = rgb(235, 240, 240);
    c[ImGuiCol_TextSelectedBg] = rgb(26, 188, 156, 0.45f);
    c[ImGuiCol_ScrollbarBg] = rgb(31, 43, 48);
    c[ImGuiCol_ScrollbarGrab] = rgb(72, 96, 105);
    c[ImGuiCol_ScrollbarGrabHovered] = rgb(26, 188, 156, 0.8f);
    c[ImGuiCol_ScrollbarGrabActive] = rgb(26, 188, 156);
    c[ImGuiCol_Border] = rgb(72, 96, 105);
    // ImGui's own text fields draw a steady caret: a blink on its frame count would need frames
    // the loop no longer runs.
    ImGui::GetIO().ConfigInputTextCursorBlink = false;
}

}  // namespace

App::App(const Services& services_, AppOptions options_)
    : wakingThreads(*services_.threads, windowWait),
      services(services_),
      options(options_),
      PointerRect(makePointerShape()),
      ClickMarker(makePointerShape()) {
    services.threads = &wakingThreads;
    // A later start on the folder asks for the window while the loop may sleep.
    if (options.instance != nullptr) options.instance->onRaise(windowWait.waker());
    createWindow("Larkvane v. 1.1 open", WindowLayout::startSize(startScreen.workArea, startScreen.scale));
    window.setPosition(WindowLayout::startPosition(startScreen.workArea, startScreen.scale, window.getSize()));
    if (windowIcon.loadFromFile("src/Textures/icon.png")) {
        window.setIcon(windowIcon.getSize().x, windowIcon.getSize().y, windowIcon.getPixelsPtr());
    }
    imgui.init(window, layout.window());
    imgui.useClipboard(services.clipboard);
    applyVaultStyle();
    editorFonts.prepare(imgui, editorPixels() * layout.scale());
    scrollTrack.setFillColor(sf::Color(31, 43, 48));
    scrollThumb.setFillColor(sf::Color(72, 96, 105));

    session.stage = LoginRecordStore::readStage();
    loadAutoLockMinutes(session.autoLockMinutes);
    loadClipboardEraseSeconds(clipboardEraseSeconds);
    loadSoftWrap(softWrap);
    loadSteadyCaret(steadyCaret);
    drivePanel = std::make_unique<DrivePanel>(frame().time(), style.fallbacks, style.pictures);
    driveSizeProbes.threads = services.threads;
    drivePanel->scan(services.drives, driveTiles, driveSizeProbes);
    reportScanProblem();
}

void App::reportScanProblem() {
    if (driveSizeProbes.problem.empty()) return;
    status.failed(driveSizeProbes.problem);
    driveSizeProbes.problem.clear();
}

App::~App() { shutdown(); }

void App::shutdown() {
    // A connection the guard took down and still owes is given back before the process ends.
    WifiGuard::restoreOnExit(*services.wireless, guard);
    // A generated password or a copy of document text still on the clipboard leaves with the
    // vault; on Windows the clipboard would keep it after the process ends.
    (void)services.clipboard->clearIfOwn();
    imgui.shutdown();
}

void App::lockVault() {
    // A lock asked for while an unlock is being checked: the check's answer unlocks nothing.
    unlockScreen.dropCheck();
    if (session.stage != VaultStage::unlocked) return;
    // A lock never waits for an answer: the edits are sealed with the rest of the work, and
    // written as a draft while the key is still there.
    unsaved.forget();
    programToStart.reset();
    startDialog.close();
    drafts.atLock(session, document, content.editorOpen);
    // ImGui's fields let go first, so none can write a copy back over the wiped buffer; the
    // editor's history and this frame's typing go too.
    imgui.forgetText();
    editorPanel.forget();
    keystrokes.clear();
    // Which characters the text held: the next frame's atlas has none of them.
    editorFonts.forget();
    sealWork(session, document, content.editorOpen, *services.random);
    generatorPanel.forgetPassword();
    // A generated password or copied text leaves the clipboard too, unless another program
    // copied since.
    (void)services.clipboard->clearIfOwn();
    lockSession(session, unlockScreen, guard);
}

void App::createWindow(const sf::String& title, sf::Vector2u size) {
    window.create(sf::VideoMode(size.x, size.y, 32), title, windowStyle);
    createdSize = window.getSize();
    // The one time focus is asked of the display server: no frame has run, and from here on the
    // window's events tell it.
    tracked.start(window.hasFocus());
    if (services.screen != nullptr) services.screen->follow(window);
    // Laid out for the size the window got, from the first frame on.
    followResize(createdSize);
    services.sessionEvents->wakeWindow(window.getSystemHandle());
    windowWait.watch(window.getSystemHandle());
    // The loop keeps to the frame rate itself (FramePacer): the window's limiter would sleep
    // inside display, where input can't cut the wait short.
}

float App::screenScale() { return services.screen != nullptr ? services.screen->of(window).scale : 1.f; }

void App::followResize(sf::Vector2u size) {
    // The window stays: re-creating it makes the window manager place and size it again, which
    // is a resize again, without end. The view maps logical units onto the new size (pixels over
    // the scale, the layout scrolled when below its minimum), so the panels, which lay out from
    // Frame::windowSize() each frame, keep their coordinates; ImGui reads the new size at its
    // next frame. A move to a monitor of another scale comes with a resize, so the scale is
    // asked for here too.
    layout.follow(size, screenScale());
    window.setView(layout.panelView());
    // X servers report the size a window was created with as a resize too; that is no change.
    if (size != createdSize && !resizedOnce) {
        resizedOnce = true;
        window.setTitle("Vendrel v.6");
    }
}

bool App::scrollWindow(const sf::Event& e) {
    using Axis = WindowLayout::Axis;
    if (e.type == sf::Event::LostFocus) thumbHeld.reset();
    if (!layout.scrollsX() && !layout.scrollsY()) {
        thumbHeld.reset();
        return false;
    }
    const auto logical = [this](int x, int y) {
        return sf::Vector2f(static_cast<float>(x) / layout.scale(), static_cast<float>(y) / layout.scale());
    };
    const auto along = [](Axis axis, sf::Vector2f point) { return axis == Axis::x ? point.x : point.y; };
    const auto alongRect = [](Axis axis, const sf::FloatRect& box) { return axis == Axis::x ? box.left : box.top; };
    const auto moved = [](Axis axis, float by) { return axis == Axis::x ? sf::Vector2f(by, 0.f) : sf::Vector2f(0.f, by); };
    bool taken = false;
    if (e.type == sf::Event::MouseWheelScrolled) {
        const sf::Vector2f at = logical(e.mouseWheelScroll.x, e.mouseWheelScroll.y);
        // A notch moves the layout by an eighth of the window's shown part.
        const float notch = -e.mouseWheelScroll.delta;
        const sf::FloatRect shown = layout.shownArea();
        if (e.mouseWheelScroll.wheel == sf::Mouse::HorizontalWheel) {
            layout.scrollBy({notch * shown.width / 8.f, 0.f});
            taken = true;
        } else if (layout.track(Axis::y).contains(at)) {
            layout.scrollBy({0.f, notch * shown.height / 8.f});
            taken = true;
        } else if (layout.track(Axis::x).contains(at)) {
            layout.scrollBy({notch * shown.width / 8.f, 0.f});
            taken = true;
        }
    }
    if (e.type == sf::Event::MouseButtonPressed && e.mouseButton.button == sf::Mouse::Left) {
        const sf::Vector2f at = logical(e.mouseButton.x, e.mouseButton.y);
        for (const Axis axis : {Axis::x, Axis::y}) {
            if (!layout.track(axis).contains(at)) continue;
            const sf::FloatRect thumb = layout.thumb(axis);
            if (thumb.contains(at)) {
                thumbHeld = axis;
                thumbTakenAt = along(axis, at) - alongRect(axis, thumb);
            } else {
                // A press on the track beside the thumb moves a shown part's length towards it.
                const float page = along(axis, sf::Vector2f(layout.shownArea().width, layout.shownArea().height));
                layout.scrollBy(moved(axis, along(axis, at) < alongRect(axis, thumb) ? -page : page));
            }
            taken = true;
        }
    }
    if (e.type == sf::Event::MouseMoved && thumbHeld) {
        const Axis axis = *thumbHeld;
        const float thumbAt = along(axis, logical(e.mouseMove.x, e.mouseMove.y)) - thumbTakenAt;
        layout.scrollBy(moved(axis, (thumbAt - alongRect(axis, layout.thumb(axis))) * layout.layoutPerThumbUnit(axis)));
        taken = true;
    }
    if (e.type == sf::Event::MouseButtonReleased && e.mouseButton.button == sf::Mouse::Left && thumbHeld) {
        thumbHeld.reset();
        taken = true;
    }
    if (taken) window.setView(layout.panelView());
    return taken;
}

void App::drawScrollBars() {
    using Axis = WindowLayout::Axis;
    if (!layout.scrollsX() && !layout.scrollsY()) return;
    window.setView(layout.windowView());
    for (const Axis axis : {Axis::x, Axis::y}) {
        const sf::FloatRect track = layout.track(axis), thumb = layout.thumb(axis);
        if (track.width <= 0.f) continue;
        scrollTrack.setPosition(track.left, track.top);
        scrollTrack.setSize({track.width, track.height});
        window.draw(scrollTrack);
        scrollThumb.setPosition(thumb.left, thumb.top);
        scrollThumb.setSize({thumb.width, thumb.height});
        window.draw(scrollThumb);
    }
    if (layout.scrollsX() && layout.scrollsY()) {
        const sf::FloatRect shown = layout.shownArea();
        scrollTrack.setPosition(shown.width, shown.height);
        scrollTrack.setSize({WindowLayout::barThickness, WindowLayout::barThickness});
        window.draw(scrollTrack);
    }
    window.setView(layout.panelView());
}

bool App::loopStep() {
    if (!waitForFrame()) return false;
    const sf::Time start = frame().time().now();
    runFrame();
    pacer.setLimited(options.limitFrameRate);
    pacer.afterFrame(pacingFacts(start));
    return true;
}

bool App::waitForFrame() {
    LoopHost& host = loopHost();
    for (;;) {
        bool arrived = false;
        sf::Event incoming{};
        while (host.pollEvent(window, incoming)) {
            waitingEvents.push_back(incoming);
            arrived = true;
        }
        const sf::Time now = frame().time().now();
        // The user left the machine: the frame that locks runs now, not at the next deadline.
        if (arrived || services.sessionEvents->lockRequestPending()) pacer.arrived(now);
        if (now >= pacer.due()) return true;
        switch (host.waitForInput(window, pacer.due() - now)) {
            case LoopHost::Woken::events: break;
            case LoopHost::Woken::redraw: pacer.arrived(frame().time().now()); break;
            case LoopHost::Woken::ended: return false;
        }
    }
}

FramePacer::FrameFacts App::pacingFacts(sf::Time start) {
    FramePacer::FrameFacts facts;
    facts.start = start;
    const Frame now = frame();
    facts.settling = std::exchange(settlingEvents, 0) > 0;
    // A held button keeps frames coming (a drag in the editor, a held option arrow), from the
    // presses the window's events told; only while the window has focus.
    facts.held = now.hasFocus() && (pointerButtons.isHeld(sf::Mouse::Left) || pointerButtons.isHeld(sf::Mouse::Right) ||
                                    pointerButtons.isHeld(sf::Mouse::Middle));
    // Only what the vault draws moves: its panels draw while unlocked and focused.
    facts.animating = inUse() && (drivePanel->barsGrowing() || fileListPanel.rowsAppearing(browser.fileScroll) ||
                                  fileMenu.toolTipPending());
    facts.nextClockChange = nextClockChange();
    return facts;
}

sf::Time App::nextClockChange() {
    const sf::Time now = frame().time().now();
    sf::Time next = FramePacer::never;
    // A deadline this frame already passed is being acted on (a draft written on its helper,
    // whose end wakes the loop); it must not hide the ones still to come.
    const auto consider = [&](sf::Time at) {
        if (at > now) next = std::min(next, at);
    };
    const bool unlocked = session.stage == VaultStage::unlocked;
    if (unlocked) {
        const sf::Time lockAfter = sf::microseconds(std::int64_t{session.autoLockMinutes} * 60 * 1000000);
        consider(now + (lockAfter - session.idleClock.getElapsedTime()) + FramePacer::clockMargin);
    }
    // A listing under way is shown as not answering once its wait is over.
    if (unlocked && fileListPanel.listing.awaitingDeadline()) {
        consider(fileListPanel.listing.deadline() + FramePacer::clockMargin);
    }
    // A draft of unsaved edits falls due.
    if (unlocked && drafts.schedule.pending()) consider(drafts.schedule.deadline() + FramePacer::clockMargin);
    const sf::Time untilClipboard = generatorPanel.untilClockChange(clipboardClock, clipboardEraseSeconds,
                                                                    content.generatorOpen, inUse());
    if (untilClipboard != FramePacer::never) consider(now + untilClipboard + FramePacer::clockMargin);
    // The editor's caret blinks while it has the typing; it is drawn only while the vault is in use.
    if (inUse() && content.editorOpen) consider(editorPanel.editor.nextCaretChange(now));
    return next;
}

void App::runFrame() {
    processEvents();
    renderFrame();
}

void App::processEvents() {
    // Events read while the loop waited come first, in the order they arrived.
    for (const sf::Event& waited : waitingEvents) handleEvent(waited);
    waitingEvents.clear();
    sf::Event pending{};
    while (loopHost().pollEvent(window, pending)) handleEvent(pending);
}

void App::handleEvent(const sf::Event& incoming) {
    // Keys and typed text show in the frame that handles them; ImGui lays out what a press, a
    // move, focus or a new size opened in the frame after.
    const bool keyboard = incoming.type == sf::Event::KeyPressed || incoming.type == sf::Event::KeyReleased ||
                          incoming.type == sf::Event::TextEntered;
    if (!keyboard) ++settlingEvents;
    bool f5Started = false;
    event = incoming;
    // Only movement over this window while it has focus is activity: the pointer crossing other
    // programs' windows must not keep an unattended vault open, and getting focus back is no
    // movement by itself.
    if (event.type == sf::Event::MouseMoved && frame().hasFocus() &&
        sf::Vector2i(event.mouseMove.x, event.mouseMove.y) != tracked.pointer()) {
        pointerMovedSinceUpdate = true;
    }
    tracked.handle(event);
    if (scrollWindow(event)) return;
    imgui.processEvent(event);
    // With unsaved edits the window stays until the user has answered the question.
    if (event.type == sf::Event::Closed) unsaved.proceed(document, [this] { window.close(); });
    if (event.type == sf::Event::Resized) followResize(sf::Vector2u(event.size.width, event.size.height));

    if (event.type == sf::Event::KeyPressed && frame().hasFocus()) {
        // The event's flags, or the modifier keys the events left down.
        const auto down = [this](sf::Keyboard::Key left, sf::Keyboard::Key right) {
            return keyDownNow(left) || keyDownNow(right);
        };
        const bool control = event.key.control || down(sf::Keyboard::LControl, sf::Keyboard::RControl);
        const bool shift = event.key.shift || down(sf::Keyboard::LShift, sf::Keyboard::RShift);
        const bool alt = event.key.alt || down(sf::Keyboard::LAlt, sf::Keyboard::RAlt);
        const auto held = [&](const std::vector<sf::Keyboard::Key>& keys) {
            return std::find(keys.begin(), keys.end(), event.key.code) != keys.end();
        };
        if (!held(heldFromUnlock)) keystrokes.press(event.key.code, control, shift, alt, held(keysDown));
        // A key's repeats are the same press.
        f5Started = event.key.code == sf::Keyboard::F5 && !held(keysDown);
        if (!held(keysDown)) keysDown.push_back(event.key.code);
    }
    if (event.type == sf::Event::KeyReleased) {
        for (std::vector<sf::Keyboard::Key>* keys : {&keysDown, &heldFromUnlock}) {
            keys->erase(std::remove(keys->begin(), keys->end(), event.key.code), keys->end());
        }
    }
    if (event.type == sf::Event::LostFocus) keysDown.clear(), heldFromUnlock.clear();
    if (event.type == sf::Event::TextEntered && frame().hasFocus()) keystrokes.typeCharacter(event.text.unicode);
    if (event.type == sf::Event::KeyPressed && frame().hasFocus()) {
        editorPanel.keyHeld = true;
    } else if ((event.type == sf::Event::KeyReleased && frame().hasFocus()) || !frame().hasFocus()) {
        editorPanel.keyHeld = false;
    }
    const Frame now = frame();
    // Presses come from the window's own events, and only while it has focus: a press on a window
    // over the vault's, or one that merely brings it to the front, is none of the vault's.
    if (event.type == sf::Event::MouseButtonPressed && now.hasFocus()) {
        const sf::Vector2i at(event.mouseButton.x, event.mouseButton.y);
        pointerButtons.press(event.mouseButton.button, window.mapPixelToCoords(at));
    }
    if (event.type == sf::Event::MouseButtonReleased) pointerButtons.release(event.mouseButton.button);
    if (event.type == sf::Event::LostFocus || !now.hasFocus()) pointerButtons.releaseAll();
    setupScreen.handleEvent(now, event, session.stage);
    unlockScreen.handleEvent(now, event, session.stage);
    searchBar.handleEvent(now, event, inUse(), browser);
    fileMenu.handleFormEvent(now, session.stage, event);
    std::int32_t& wheelDirection = browser.wheelDirection;
    if (event.type == sf::Event::MouseWheelScrolled) {
        if (event.mouseWheelScroll.delta > 0) wheelDirection = 1;
        if (event.mouseWheelScroll.delta < 0) wheelDirection = -1;
    }
    // Runs after every event: a notch made while Left Control is held waits for the next
    // event handled without it. Each list moves only with the pointer over it.
    if (wheelDirection != 0 && !keyDownNow(sf::Keyboard::LControl)) {
        drivePanel->scroll(now, wheelDirection, browser.driveScroll);
        fileListPanel.scroll(now, wheelDirection, browser.fileScroll);
        wheelDirection = 0;
    }
    const bool enterPressed = rescanEnterPress.started(frame().keyPressed(sf::Keyboard::Enter));
    // Enter in an open question, form or pop-up is its own, not a rescan; in the file list with a
    // row selected it opens the row. F5 rescans whatever has the keyboard.
    const bool questionOpen = unsavedDialog.isOpen() || exportPopup.replaceDialog.isOpen() || startDialog.isOpen();
    const bool formOpen = fileMenu.newFileFormOpen || fileMenu.deleteDialogOpen || content.exportOpen;
    const bool listTakesEnter = browser.keyboardFocus.is(FocusPlace::fileList) && fileListPanel.selected.has_value();
    if (inUse() && !content.editorOpen && enterPressed && !questionOpen && !formOpen && !listTakesEnter) {
        requests.rescanDrives = true;
    }
    if (inUse() && f5Started && !questionOpen) requests.rescanDrives = true;
}

void App::renderFrame() {
    window.clear(clearColour);
    passed("clear");
    update();
    drawPanels();
    drawOverlays();
    window.display();
    passed("display");
}

void App::updateSeparators() {
    upperSeparator.setFillColor(sf::Color(255, 255, 255, 150));
    lowerSeparator.setFillColor(sf::Color(255, 255, 255, 150));
    const sf::Vector2i size = frame().windowSize();
    upperSeparator.setPosition(0.f, 363.f);
    lowerSeparator.setPosition(0.f, static_cast<float>(size.y - 120));
    if (size.x >= 1280) {
        upperSeparator.setSize(sf::Vector2f(280.f, 2.f));
        lowerSeparator.setSize(sf::Vector2f(280.f, 2.f));
    }
}

void App::updatePointerMoved() {
    // The moves the event pass saw since the last update pass, once.
    session.pointerMoved = std::exchange(pointerMovedSinceUpdate, false);
}

void App::updatePointerRects() {
    // Focus that went while a press was held: the press is over either way.
    if (!frame().hasFocus()) pointerButtons.releaseAll();
    if (frame().pressed() || frame().held()) ClickMarker.setPosition(PointerRect.getPosition());
    PointerRect.setPosition(window.mapPixelToCoords(levels().mousePosition(window)));
}

void App::update() {
    // The atlas changes only here, before the frame begins: glyphs wanted in the last frame, a new zoom.
    editorFonts.prepare(imgui, editorPixels() * layout.scale());
    imgui.setDisplay(layout.window(), layout.offset(), layout.scale());
    // ImGui's clock (double clicks, its delays) follows the time between frames, which is no
    // longer a fixed step: frames come only when something changed.
    const sf::Time imguiNow = services.time->now();
    const sf::Time sinceLast = imguiUpdated ? imguiNow - imguiUpdatedAt : sf::Time::Zero;
    imguiUpdatedAt = imguiNow;
    imguiUpdated = true;
    imgui.update(window, levels(), sinceLast);
    passed("update/begin");
    // The desktop decides whether the window comes to the front or asks for attention.
    if (options.instance != nullptr && options.instance->takeRaiseRequest()) frame().window.requestFocus();
    updateSeparators();
    updatePointerMoved();
    if (autoLockDue(session)) lockVault();
    // The session locked or the machine is about to sleep. Taken in every stage, so a message
    // that came while locked does not lock the next unlock.
    if (services.sessionEvents->takeLockRequests() > 0) lockVault();
    // The wireless service talks to NetworkManager over its own bus connection and needs no
    // per-thread initialisation, so nothing brackets the guard.
    WifiGuard::run(*services.wireless, guard, session.stage);
    updatePointerRects();
    passed("update/session");
    const Frame now = frame();
    // Before the set-up's update: the Enter that completes it is not the unlock screen's too.
    unlockScreen.lockedAtFrameStart = session.stage == VaultStage::locked;
    setupScreen.update(now, keystrokes, session, *services.durableIo);
    if (!setupScreen.recordWarning.empty()) unlockScreen.showNotice(std::exchange(setupScreen.recordWarning, {}));
    const bool wasLocked = session.stage == VaultStage::locked;
    unlockScreen.update(now, keystrokes, session, requests, *services.durableIo, *services.threads);
    if (wasLocked && session.stage == VaultStage::unlocked) {
        // The keys that unlocked (the password, its Enter) are the unlock screen's, not the text's,
        // and so are the repeats of a key still held from then.
        heldFromUnlock = keysDown;
        keystrokes.clear();
        // No work sealed in memory: the vault was ended since, and a draft may hold what it had.
        const bool sealedInMemory = !session.sealedWork.empty();
        std::string whyNot;
        if (!reopenWork(session, document, content.editorOpen, whyNot)) {
            status.report(StatusLine::Tone::failed, "The document open at the lock could not be reopened: " + whyNot);
        }
        if (!sealedInMemory) drafts.restoreNewest(session, document, content.editorOpen, status);
    }
    document.track();
    passed("update/screens");
    // From here to the applied requests the stage stays as it is.
    const bool active = inUse();
    // Tab presses first: the frame's other keys go to the place they lead to.
    KeyboardFocus& focus = browser.keyboardFocus;
    const FocusPlace focusBefore = focus.place();
    const bool keysElsewhere = fileMenu.newFileFormOpen || fileMenu.deleteDialogOpen || content.optionsOpen ||
                               content.exportOpen || exportPopup.replaceDialog.isOpen();
    if (active && !keysElsewhere && !unsaved.asking() && !startDialog.isOpen()) {
        focus.follow(keystrokes, content.editorOpen && !content.optionsOpen);
    }
    if (focusBefore == FocusPlace::editor && !focus.is(FocusPlace::editor)) {
        editorPanel.editor.setFocus(false);
        editorPanel.findBar.letGo();
    }
    if (session.stage == VaultStage::unlocked) {
        if (active && !unsaved.asking() && !startDialog.isOpen()) drivePanel->update(now, driveTiles, browser);
        drivePanel->animate(now, driveTiles, browser.driveScroll);
    }
    if (active) {
        fileListPanel.listing.threads = services.threads;
        fileListPanel.update(now, browser,
                             OpenTargets{document, content.editorOpen, status, unsaved, requests, startDialog.isOpen(),
                                         keysElsewhere},
                             iconSet, services.directories, keystrokes);
    }
    passed("update/browser");
    session.keyActivity = editorPanel.keyHeld;
    editorPanel.editor.setWrap(softWrap);
    editorPanel.editor.caretBlink().setSteady(steadyCaret);
    editorPanel.update(now, active, content, document, unsaved,
                       fileMenu.newFileFormOpen || fileMenu.deleteDialogOpen || unsaved.asking() ||
                           startDialog.isOpen(),
                       keystrokes);
    followEditorFocus(focusBefore);
    wantEditorGlyphs();
    if (std::string refused; imgui.takeRefusedPaste(refused)) status.failed(refused);
    if (std::string refused; editorPanel.takeRefusal(refused)) status.failed(refused);
    if (active) editorPanel.updateContextMenu(now);
    passed("update/editor");
    drafts.follow(session, document, content.editorOpen, now.time().now());
    drafts.report(status);
    if (active) searchBar.updateFocus(now, focus);
    updateUnsavedDialog(now, active);
    // After the question about unsaved edits: a Yes that leads to it shows it in the next frame,
    // where this frame's press can't answer it.
    updateStartDialog(now, active);
    {
        const ShownFolder folder{browser.pathText, !drivePanel->drives.empty()};
        if (active) fileMenu.updateNewFile(now, keystrokes, folder, requests, status, *services.durableIo);
        fileMenu.updateSave(now, keystrokes, active, requests);
        fileMenu.updateSaveAs(keystrokes, active, document, status);
        if (active) {
            const std::string shownPath = document.openDocument.path;
            if (fileMenu.updateDelete(now, keystrokes, document, requests, status, *services.durableIo)) {
                drafts.forget(session, shownPath);
            }
            fileMenu.updateToolTips(now);
        }
        if (active) fileMenu.updatePopUpIcons(now, keystrokes, requests);
        exportPopup.update(now, keystrokes, active, content,
                           ExportSource{document, ExportKey{session.MasterKey, session.DocumentIv}, folder,
                                        session.stage == VaultStage::unlocked},
                           requests, status, ExportIo{*services.durableIo, *services.threads});
        optionsPopup.takeWrites(status);
        if (active) {
            optionsPopup.update(now, keystrokes, content, session.autoLockMinutes, clipboardEraseSeconds, softWrap, steadyCaret,
                                *services.durableIo, *services.threads);
        }
        // An open pop-up covers the menu's form and dialog, and keeps them closed.
        if (active && (content.optionsOpen || content.exportOpen)) fileMenu.closeForms();
    }
    passed("update/menu");
    if (active) fileMenu.updateReportLink(now);
    fileMenu.updateLock(now, keystrokes, active, requests);
    generatorPanel.update(now, keystrokes, active, content, clipboardClock, clipboardEraseSeconds);
    if (active) donatePanel.update(now, keystrokes, content);
    passed("update/tools");
    applyRequests();
    pointerButtons.frameDone();
    tracked.frameDone();
    // Typed text is a secret: it goes as soon as the frame is done with it.
    keystrokes.clear();
    passed("update/requests");
}

void App::followEditorFocus(FocusPlace before) {
    KeyboardFocus& focus = browser.keyboardFocus;
    const bool textHasKeys = editorPanel.editor.focused() || editorPanel.findBar.focus() != FindBar::Field::none;
    if (focus.is(FocusPlace::editor) && before != FocusPlace::editor) {
        // Tabbed to this frame: the text takes keys from the next frame on, so the Tab that led
        // here types nothing.
        if (content.editorOpen) editorPanel.editor.setFocus(true);
    } else if (content.editorOpen && textHasKeys) {
        // A click in the text, or a document just opened or brought back, took the keyboard.
        focus.set(FocusPlace::editor);
    } else if (focus.is(FocusPlace::editor)) {
        // The text let go (a click beside it, a form over it, the editor closed).
        focus.set(FocusPlace::fileList);
    }
}

void App::wantEditorGlyphs() {
    // The editor's title bar names the document in the editor's font; its text widget reports
    // the characters it draws as it draws them.
    editorFonts.wantMissing(editorPanel.shownTitle);
    if (!content.exportOpen) return;
    // The export preview's text field draws the text without saying which characters it lacked,
    // so the lines changed since the last look are read (the whole text once per opened document).
    const EditorBuffer& buffer = document.editorBuffer;
    if (glyphsSeenChanges == buffer.changes() && glyphsSeenRevision == buffer.revision()) return;
    TextBuffer::LineChange change;
    std::size_t from = 0, to = buffer.size();
    if (glyphsSeenRevision == buffer.revision() && buffer.changedSince(glyphsSeenChanges, change)) {
        from = buffer.lineBegin(change.first);
        to = buffer.lineBegin(change.first + change.now);
    }
    editorFonts.wantMissing(buffer.view().substr(from, to - from));
    glyphsSeenChanges = buffer.changes();
    glyphsSeenRevision = buffer.revision();
}

void App::applyRequests() {
    const Requests asked = std::exchange(requests, Requests{});
    // The question's Save asks through the document itself.
    if (asked.save) document.openDocument.saveRequested = true;
    saveDocument();
    if (asked.saveAs) saveDocumentAs(*asked.saveAs);
    if (!unsaved.asking() && unsavedDialog.isOpen()) unsavedDialog.close();
    if (asked.openDocument) openRequested(*asked.openDocument);
    if (asked.startProgram) askToStart(*asked.startProgram);
    const ListingReload reload{browser, fileListPanel};
    if (asked.listing == Requests::Listing::reload) reload.request();
    if (asked.listing == Requests::Listing::reloadInPlace) reload.requestInPlace();
    if (asked.closeEditor) content.editorOpen = false;
    const int width = frame().windowSize().x;
    switch (asked.open) {
        case Requests::PopUp::none: break;
        case Requests::PopUp::options: optionsPopup.open(content, width); break;
        case Requests::PopUp::exportText: exportPopup.open(content, width); break;
    }
    if (asked.open != Requests::PopUp::none && (content.optionsOpen || content.exportOpen)) fileMenu.closeForms();
    if (asked.rescanDrives) {
        driveSizeProbes.threads = services.threads;
        rescanDrives(drivePanel, driveTiles, frame().time(), services.drives, driveSizeProbes);
        reportScanProblem();
    }
    if (asked.lock) lockVault();
}

void App::openRequested(const Requests::OpenDocument& asked) {
    // An open that waits for the answer runs in a later frame, and then keeps the listing as it is.
    const bool waits = document.unsaved();
    unsaved.proceed(document, [this, asked, waits] {
        openInEditor(session, document, content.editorOpen, status, drafts, asked.path, asked.name, asked.kind);
        if (waits) browser.pathChanged = false;
    });
    // The question shows in the frame of the press.
    askIfPending();
}

void App::askIfPending() {
    if (!unsaved.asking() || unsavedDialog.isOpen()) return;
    const std::string& name = unsaved.documentName();
    const sf::String question = displayLine("\"" + name + "\" has unsaved changes");
    unsavedDialog.open(question, {"Save", "Discard", "Cancel"}, UnsavedButton::save, UnsavedButton::cancel);
}

void App::saveDocument() {
    OpenDocument& doc = document.openDocument;
    const std::string pathBefore = doc.path;
    const SaveOutcome saved = doc.save(session.MasterKey, session.DocumentIv, document.editorBuffer, *services.durableIo);
    if (!saved.attempted) return;
    // A table's first save writes a document beside it; the editor shows that document from now.
    if (doc.path != pathBefore) document.docTitle = Paths::fileName(doc.path);
    if (saved.saved) {
        document.markSaved();
        drafts.drop(session, pathBefore);
    }
    status.report(saved.saved ? StatusLine::Tone::done : StatusLine::Tone::failed, saved.message);
    unsaved.saveFinished(saved);
}

void App::saveDocumentAs(const std::string& path) {
    OpenDocument& doc = document.openDocument;
    const std::string pathBefore = doc.path;
    const SaveOutcome saved =
        doc.saveAs(session.MasterKey, session.DocumentIv, document.editorBuffer, path, *services.durableIo);
    // The editor holds the new document once its text is there, flushed or not.
    if (doc.path != pathBefore) document.docTitle = Paths::fileName(doc.path);
    if (saved.saved) {
        document.markSaved();
        // The edits are in the new document; the old one's draft of them goes.
        drafts.drop(session, pathBefore);
    }
    status.report(saved.saved ? StatusLine::Tone::done : StatusLine::Tone::failed, saved.message);
    fileMenu.saveAsFinished(saved);
}

void App::updateUnsavedDialog(const Frame& now, bool active) {
    askIfPending();
    // Followed in every frame, so a press from before the question is never an answer.
    const int chosen = unsavedDialog.update(now, keystrokes, active);
    const UnsavedChanges::Answer answer = chosen == UnsavedButton::save      ? UnsavedChanges::Answer::save
                                          : chosen == UnsavedButton::discard ? UnsavedChanges::Answer::discard
                                          : chosen == UnsavedButton::cancel  ? UnsavedChanges::Answer::cancel
                                                                             : UnsavedChanges::Answer::none;
    const bool discarded = unsaved.answer(answer, document);
    if (discarded) {
        // Discard: the edits go, and nothing of them is kept.
        drafts.drop(session, document.openDocument.path);
        document.close();
        content.editorOpen = false;
        unsaved.runPending();
    }
    if (!unsaved.asking() && unsavedDialog.isOpen()) unsavedDialog.close();
}

void App::askToStart(const Requests::StartProgram& asked) {
    programToStart = asked;
    // Enter picks nothing: a program starts only by a click on Yes.
    startDialog.open(displayLine("Start \"" + asked.name + "\" as a program?"), {"Yes", "No"}, ConfirmDialog::noButton,
                     StartButton::no);
}

void App::updateStartDialog(const Frame& now, bool active) {
    const int chosen = startDialog.update(now, keystrokes, active);
    if (chosen == ConfirmDialog::noButton || !programToStart) return;
    const Requests::StartProgram start = *std::exchange(programToStart, std::nullopt);
    startDialog.close();
    if (chosen != StartButton::yes) return;
    unsaved.proceed(document, [this, start] {
        fileListPanel.startProgram(browser, OpenTargets{document, content.editorOpen, status, unsaved, requests},
                                   start.directory, start.name);
    });
}

void App::drawPanels() {
    const Frame now = frame();
    if (!now.hasFocus()) return;
    switch (session.stage) {
        case VaultStage::setUp:
            setupScreen.draw(window);
            passed("draw/setup");
            break;
        case VaultStage::locked:
            unlockScreen.draw(window);
            passed("draw/unlock");
            break;
        case VaultStage::unlocked:
            drivePanel->draw(now, driveTiles, browser.driveScroll);
            passed("draw/drives");
            fileListPanel.draw(now, browser.fileScroll);
            passed("draw/files");
            searchBar.draw(window);
            window.draw(upperSeparator);
            window.draw(lowerSeparator);
            passed("draw/pathbar");
            break;
    }
}

void App::drawOverlays() {
    const Frame now = frame();
    imgui.render(window);
    passed("draw/imgui");
    // The scroll bars show on every screen, over everything else.
    if (inUse()) drawPanelOverlays(now);
    drawScrollBars();
}

void App::drawPanelOverlays(const Frame& now) {
    // The options pop-up's panels lie under the menu's form and dialog, its other pieces over.
    fileMenu.drawBar(window, frame().windowSize().x);
    passed("draw/menubar");
    optionsPopup.drawPanels(window);
    fileMenu.drawForms(window);
    unsavedDialog.draw(window);
    startDialog.draw(window);
    optionsPopup.draw(window);
    passed("draw/options");
    exportPopup.draw(window);
    passed("draw/export");
    status.draw(window, statusLineX);
    passed("draw/status");
    generatorPanel.draw(now);
    passed("draw/generator");
    donatePanel.draw(now);
    passed("draw/donate");
    editorPanel.draw(window, content.editorOpen);
    passed("draw/editor");
}
