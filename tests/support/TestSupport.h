#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <SFML/Window/Event.hpp>

#include "app/App.h"
#include "support/AppHarness.h"
#include "platform/Services.h"
#include "platform/ThreadPriority.h"

// Keyboard, mouse and focus as a test script sets them. The frame harness tells the App of each
// change as the window would, by its events, before the frame's own (buttons after them).
struct ScriptedInput {
    std::set<sf::Keyboard::Key> keys;
    std::set<sf::Mouse::Button> buttons;
    sf::Vector2i mouse = pointerOutside;
    bool focused = true;
};

// Time that moves only when the test says so.
class ManualTime final : public TimeSource {
public:
    sf::Time now() const override { return current; }
    void advance(sf::Time by) { current += by; }
    sf::Time current = sf::seconds(1000.f);
};

// Records what would have been launched.
class RecordingShell final : public ShellLauncher {
public:
    struct Call {
        std::string operation, directory, name;
    };
    void openWebPage(const std::string& address) override { calls.push_back({"openWebPage", "", address}); }
    void openWithAssociation(const std::string& directory, const std::string& name) override {
        calls.push_back({"openWithAssociation", directory, name});
    }
    void startProgram(const std::string& directory, const std::string& name) override {
        calls.push_back({"startProgram", directory, name});
    }
    std::vector<LaunchRefusal> takeRefusals() override {
        std::vector<LaunchRefusal> taken;
        taken.swap(refusals);
        return taken;
    }
    std::vector<Call> calls;
    std::vector<LaunchRefusal> refusals;  // handed to the next frame that asks
};

// Starts no thread, as on a system that has none left: every start is refused and counted.
class RefusingThreads final : public ThreadStarter {
public:
    std::thread start(std::function<void()> /*work*/) override {
        ++refused;
        return std::thread();
    }
    std::atomic<int> refused{0};
};

// Starts real threads whose work waits until the test opens the gate, so a test can watch frames
// go by while the work is "slow", without a real delay. Work started after open() runs at once;
// going away opens the gate, so no thread is left waiting on it.
class GatedThreads final : public ThreadStarter {
public:
    ~GatedThreads() override { open(); }
    std::thread start(std::function<void()> work) override {
        ++started;
        return std::thread([gate = gate, work = std::move(work)] {
            {
                std::unique_lock<std::mutex> lock(gate->mutex);
                gate->changed.wait(lock, [&] { return gate->open; });
            }
            work();
        });
    }
    void open() {
        const std::lock_guard<std::mutex> lock(gate->mutex);
        gate->open = true;
        gate->changed.notify_all();
    }
    std::atomic<int> started{0};

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
    };
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
};

// A clipboard in memory that records every call; refuses them while unavailable.
class RecordingClipboard final : public Clipboard {
public:
    struct Call {
        std::string operation, text;  // "setText" with its bytes, "clear", "clearIfOwn" or "getText"
    };
    bool setText(const SecretBytes& bytes) override {
        calls.push_back({"setText", std::string(bytes.view())});
        if (available) contents = placed = std::string(bytes.view());
        return available;
    }
    bool clear() override {
        calls.push_back({"clear", ""});
        if (available) contents.clear();
        return available;
    }
    // Empties only what the last setText placed; contents set by the test stand for another
    // program's copy.
    bool clearIfOwn() override {
        calls.push_back({"clearIfOwn", ""});
        if (placed.empty() || contents != placed) return true;
        if (!available) return false;
        contents.clear();
        placed.clear();
        return true;
    }
    // Reads contents as the system layers do: failed while unavailable, empty with no text.
    Read getText(SecretBytes& into, std::size_t limit, std::size_t& found) override {
        calls.push_back({"getText", ""});
        into.clear();
        found = contents.size();
        if (!available) return Read::failed;
        if (contents.empty()) return Read::empty;
        if (contents.size() > limit) return Read::tooLarge;
        into.assign(contents);
        return Read::text;
    }
    [[nodiscard]] std::size_t count(const std::string& operation) const {
        std::size_t n = 0;
        for (const Call& c : calls) n += c.operation == operation ? 1 : 0;
        return n;
    }
    std::vector<Call> calls;
    std::string contents;
    std::string placed;  // the last text setText placed, until clearIfOwn
    bool available = true;
};

// Volumes as a test lists them. By default one root "/" of 100 GiB with 40 GiB free. The
// label or size query of a drive that blocks waits until release(), as on a share whose server
// is gone. Queries run on the scan's helper threads and read the drives as the last roots() call
// saw them, so the test may change drives at any time between frames.
class ScriptedDrives final : public DriveSource {
public:
    struct Drive {
        std::string root, label;
        std::uint64_t totalBytes = 0, freeBytes = 0;
        bool labelFails = false, spaceFails = false, blocks = false, labelBlocks = false;
    };
    bool roots(std::vector<std::string>& out) override {
        ++scans;
        if (rootsFail) return false;
        out.clear();
        for (const Drive& d : drives) out.push_back(d.root);
        const std::lock_guard<std::mutex> lock(mutex);
        scanned = drives;
        return true;
    }
    bool label(const std::string& root, std::string& out) override {
        std::unique_lock<std::mutex> lock(mutex);
        const Drive* found = find(root);
        if (found == nullptr) return false;
        const Drive d = *found;
        if (d.labelBlocks) released.wait(lock, [this] { return open; });
        if (d.labelFails) return false;
        out = d.label;
        return true;
    }
    bool space(const std::string& root, std::uint64_t& totalBytes, std::uint64_t& freeBytes) override {
        std::unique_lock<std::mutex> lock(mutex);
        ++spaceCalls[root];
        const Drive* found = find(root);
        if (found == nullptr) return false;
        const Drive d = *found;
        if (d.blocks) released.wait(lock, [this] { return open; });
        if (d.spaceFails) return false;
        totalBytes = d.totalBytes;
        freeBytes = d.freeBytes;
        return true;
    }
    // Lets every blocked query answer, and every later one at once.
    void release() {
        const std::lock_guard<std::mutex> lock(mutex);
        open = true;
        released.notify_all();
    }
    // Size queries asked for root so far, on any thread.
    [[nodiscard]] int spaceCallsFor(const std::string& root) {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found = spaceCalls.find(root);
        return found == spaceCalls.end() ? 0 : found->second;
    }
    // Changed by the test, read by roots() on the frame's thread.
    std::vector<Drive> drives{{"/", "", 100ull << 30, 40ull << 30}};
    bool rootsFail = false;
    int scans = 0;

private:
    const Drive* find(const std::string& root) const {
        for (const Drive& d : scanned)
            if (d.root == root) return &d;
        return nullptr;
    }
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    std::vector<Drive> scanned;
    std::map<std::string, int> spaceCalls;
};

// Folders as a test lists them: directory -> items. A directory not in the map, or any
// directory while failing is set, can't be listed. Listings run on the file list's helper
// thread; the frame harness waits for each before and after a frame, except for a held folder,
// whose listing blocks (as on a share that does not answer) until the test lets it go.
// Folders in fromDisk (the vault's own drafts folder, from the start) are the system's listings
// instead, and are neither recorded nor held.
class ScriptedDirectories final : public DirectoryLister {
public:
    bool list(const std::string& directory, std::vector<DirectoryItem>& out) override {
        if (fromDisk.count(directory) != 0) return system->list(directory, out);
        std::unique_lock<std::mutex> lock(mutex);
        requests.push_back(directory);
        if (!ThreadPriority::isBackground()) ++inForeground;
        if (held.count(directory) != 0) {
            ++blocked[directory];
            changed.notify_all();
            changed.wait(lock, [&] { return held.count(directory) == 0; });
            --blocked[directory];
        }
        out.clear();
        const auto found = folders.find(directory);
        const bool listed = !failing && found != folders.end();
        if (listed) out = found->second;
        ++returned[directory];
        changed.notify_all();
        return listed;
    }
    bool list(const std::string& directory, std::vector<DirectoryItem>& out, std::string& why) override {
        if (list(directory, out)) return true;
        const std::lock_guard<std::mutex> lock(mutex);
        const auto reason = refusals.find(directory);
        why = reason == refusals.end() ? std::string() : reason->second;
        return false;
    }
    // Listings of directory block from now on, until release(directory).
    void hold(const std::string& directory) {
        const std::lock_guard<std::mutex> lock(mutex);
        held.insert(directory);
    }
    void release(const std::string& directory) {
        const std::lock_guard<std::mutex> lock(mutex);
        held.erase(directory);
        changed.notify_all();
    }
    void releaseAll() {
        const std::lock_guard<std::mutex> lock(mutex);
        held.clear();
        changed.notify_all();
    }
    [[nodiscard]] bool isHeld(const std::string& directory) {
        const std::lock_guard<std::mutex> lock(mutex);
        return held.count(directory) != 0;
    }
    // Waits (a generous real-time deadline) until a listing of directory is blocked in list().
    [[nodiscard]] bool blockedWithin(const std::string& directory, std::chrono::seconds deadline) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, deadline, [&] { return blocked[directory] > 0; });
    }
    // Waits until listings of directory have returned count times in all.
    [[nodiscard]] bool returnedWithin(const std::string& directory, int count, std::chrono::seconds deadline) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, deadline, [&] { return returned[directory] >= count; });
    }
    // How many listings ran at the frame's priority rather than in the background.
    [[nodiscard]] int foregroundListings() {
        const std::lock_guard<std::mutex> lock(mutex);
        return inForeground;
    }
    // Change these only while no listing can read them: between frames, or while every
    // listing under way is held.
    std::map<std::string, std::vector<DirectoryItem>> folders;
    // Why a directory that is not in folders can't be listed; without one it is not there.
    std::map<std::string, std::string> refusals;
    bool failing = false;
    std::vector<std::string> requests;
    std::set<std::string> fromDisk;

private:
    const std::unique_ptr<DirectoryLister> system = makeSystemDirectoryLister();
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::string> held;
    std::map<std::string, int> blocked;
    std::map<std::string, int> returned;
    int inForeground = 0;
};

// Numbers from a script, in order and round again (0, 1, 2, ... without one), each taken modulo
// the bound; records every bound asked for.
// Draws may come from helper threads (the drafts' nonces); one at a time.
class ScriptedRandom final : public SecureRandom {
public:
    std::uint32_t below(std::uint32_t bound) override {
        const std::lock_guard<std::mutex> lock(drawing);
        bounds.push_back(bound);
        const std::uint32_t value = script.empty() ? static_cast<std::uint32_t>(draws) : script[draws % script.size()];
        ++draws;
        return bound == 0 ? 0 : value % bound;
    }
    std::vector<std::uint32_t> script;
    std::size_t draws = 0;
    std::vector<std::uint32_t> bounds;

private:
    std::mutex drawing;
};

class ScriptedKeyboardLayout final : public KeyboardLayout {
public:
    bool query(std::string& identifier) override {
        if (!available) return false;
        identifier = layout;
        return true;
    }
    bool available = true;
    std::string layout = "00000409";
};

// Wireless interfaces and networks as a test script sets them; records every call in order.
// By default a session opens and finds no interface, so the guard writes only its header.
// The interface the calls name is up on the active profile until a disconnect succeeds, and
// up again on the network of a connect that succeeds.
class ScriptedWireless final : public WirelessService {
public:
    std::uint32_t openSession() override {
        calls.push_back("open");
        changed = false;
        return openResult;
    }
    // A service that announces its changes says whether one came since the last session.
    bool mayHaveChanged() override { return !announcesChanges || changed; }
    std::uint32_t listInterfaces(std::vector<WirelessInterface>& out) override {
        calls.push_back("interfaces");
        out.clear();
        if (listResult == 0) out = interfaces;
        return listResult;
    }
    std::uint32_t disconnect(const std::string& interfaceId, DisconnectOutcome& outcome) override {
        calls.push_back("disconnect " + interfaceId);
        outcome = DisconnectOutcome{};
        if (disconnectResult != 0) {
            outcome.leftConnected = connectionUnreadable;
            return disconnectResult;
        }
        if (connected) outcome = {true, active};
        connected = false;
        return 0;
    }
    std::uint32_t listNetworks(const std::string& interfaceId, std::vector<WirelessNetwork>& out) override {
        calls.push_back("networks " + interfaceId);
        out.clear();
        if (networksResult == 0) out = networks;
        return networksResult;
    }
    std::uint32_t connect(const std::string& interfaceId, const WirelessNetwork& network) override {
        calls.push_back("connect " + interfaceId + " '" + network.profileName + "' bss " +
                        std::to_string(static_cast<int>(network.bssType)));
        if (connectResult == 0) {
            connected = true;
            active = network;
        }
        return connectResult;
    }
    void closeSession() override { calls.push_back("close"); }

    std::vector<WirelessInterface> interfaces;
    std::vector<WirelessNetwork> networks;
    bool connected = true;
    WirelessNetwork active{"HomeNet", BssType::Infrastructure};
    bool connectionUnreadable = false;  // a failing disconnect says it left the connection up
    std::uint32_t openResult = 0, listResult = 0, disconnectResult = 0, networksResult = 0, connectResult = 0;
    bool announcesChanges = false;  // false: a system that announces nothing
    bool changed = false;           // an announcement came since the last session
    std::vector<std::string> calls;
};

// The user leaving the machine as a test script says: each request the test adds is taken by
// the next frame. Records every window it was told to wake.
class ScriptedSessionEvents final : public SessionEvents {
public:
    int takeLockRequests() override {
        const int taken = requests;
        requests = 0;
        return taken;
    }
    bool lockRequestPending() override { return requests > 0; }
    void wakeWindow(sf::WindowHandle window) override { wakeTargets.push_back(window); }
    int requests = 0;
    std::vector<sf::WindowHandle> wakeTargets;
};

// The screen as a test sets it before the App is built: by default one the designed window fits
// at scale 1. Counts its reads, which are round trips on a real display.
class ScriptedScreen final : public ScreenInfo {
public:
    ScreenFacts beforeWindow() override {
        ++reads;
        return facts;
    }
    ScreenFacts of(const sf::Window&) override {
        ++reads;
        return facts;
    }
    void follow(sf::Window&) override { ++followed; }
    ScreenFacts facts{{0, 0, 1920, 1080}, 1.f};
    int reads = 0;
    int followed = 0;
};

// Runs a test inside a fresh working directory whose src/Textures and src/Fonts point at the
// repository's assets and whose src/Saves is empty, so no test touches the real state files.
class SandboxDirectory {
public:
    SandboxDirectory();
    ~SandboxDirectory();
    SandboxDirectory(const SandboxDirectory&) = delete;
    SandboxDirectory& operator=(const SandboxDirectory&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return root; }
    [[nodiscard]] static std::filesystem::path repositoryRoot();

private:
    std::filesystem::path previous;
    std::filesystem::path root;
};

// Captures everything written to a standard stream while alive.
class StreamCapture {
public:
    explicit StreamCapture(std::ostream& stream) : stream(stream), saved(stream.rdbuf(buffer.rdbuf())) {}
    ~StreamCapture() { stream.rdbuf(saved); }
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;
    [[nodiscard]] std::string text() const { return buffer.str(); }
    void clear() { buffer.str(""); }

private:
    std::ostream& stream;
    std::ostringstream buffer;
    std::streambuf* saved;
};

// The loop's waits and window events, scripted against manual time: a wait moves the time on to
// its end, to the next event's arrival or the next redraw (an uncovering, a helper's wake),
// whichever comes first, and never past the horizon, where the loop's turn ends without a frame.
class ScriptedLoopHost final : public LoopHost {
public:
    explicit ScriptedLoopHost(ManualTime& time) : time(time) {}
    bool pollEvent(sf::Window&, sf::Event& event) override {
        ++polls;
        if (arrivals.empty() || arrivals.front().at > time.now()) return false;
        event = arrivals.front().event;
        arrivals.erase(arrivals.begin());
        return true;
    }
    Woken waitForInput(sf::Window&, sf::Time timeout) override {
        ++waits;
        const sf::Time now = time.now();
        sf::Time until = timeout >= horizon - now ? horizon : now + timeout;
        if (!arrivals.empty() && arrivals.front().at < until) until = std::max(arrivals.front().at, now);
        const bool redraw = !redraws.empty() && redraws.front() <= until;
        if (redraw) until = std::max(redraws.front(), now);
        time.current = std::max(until, now);
        if (redraw) {
            redraws.erase(redraws.begin());
            return Woken::redraw;
        }
        return time.now() >= horizon ? Woken::ended : Woken::events;
    }
    // Events arriving at the same time keep the order they were given in.
    void arriveAt(sf::Time at, const sf::Event& event) {
        auto later = arrivals.begin();
        while (later != arrivals.end() && later->at <= at) ++later;
        arrivals.insert(later, {at, event});
    }
    void redrawAt(sf::Time at) { redraws.insert(std::upper_bound(redraws.begin(), redraws.end(), at), at); }

    struct Arrival {
        sf::Time at;
        sf::Event event;
    };
    std::vector<Arrival> arrivals;
    std::vector<sf::Time> redraws;
    // No wait goes past it; a loop step that would is ended there.
    sf::Time horizon = FramePacer::never;
    // How often the loop asked for events and waited.
    int polls = 0;
    int waits = 0;

private:
    ManualTime& time;
};

// Builds the real App in a real window (needs an X display) with scripted input, time and
// platform services, and runs frames under the test's control.
class FrameHarness {
public:
    // prepare runs inside the sandbox before the App is built (to seed state files).
    explicit FrameHarness(const std::function<void(const std::filesystem::path&)>& prepare = {});
    // On a screen of the given work area and scale.
    explicit FrameHarness(const ScreenFacts& screenFacts,
                          const std::function<void(const std::filesystem::path&)>& prepare = {});
    ~FrameHarness();

    // One frame: the given events through the event pass (window events are drained and
    // ignored), then update and both draw passes. A button the test put into or took out of
    // input.buttons since the last frame is pressed or released there too, at input.mouse, as the
    // window would report it, unless the given events already do; so is a key of input.keys,
    // when the given events hold no key event (a test that scripts keys scripts them all; a key
    // held on is no new press: repeats are for the test to send).
    void frame(const std::vector<sf::Event>& events = {});
    // Runs one frame like frame() but captures what it drew before it is displayed.
    sf::Image captureFrame(const std::vector<sf::Event>& events = {});
    // Waits for the file list's listing under way, unless its folder is held: a frame then shows
    // its result. frame() does this before and after each frame.
    void settleListing();
    // Waits (bounded) for the App's helpers whose answers the frame takes (an unlock check, an
    // export, a preference write), so the next frame takes them. frame() does this before and
    // after each frame, unless the test swapped the App's thread starter.
    void settleHelpers();
    // Runs n frames, advancing time by step before each.
    void frames(int n, sf::Time step = sf::seconds(1.f / 144.f));
    void advance(sf::Time by) { time.advance(by); }

    // Event helpers.
    static sf::Event textEvent(sf::Uint32 codePoint);
    static sf::Event keyEvent(sf::Keyboard::Key key, bool pressed = true);
    static sf::Event mouseMoveEvent(int x, int y);
    // A move to where the pointer already is: an event that changes nothing about the pointer.
    [[nodiscard]] sf::Event pointerEvent() const { return mouseMoveEvent(input.mouse.x, input.mouse.y); }
    static sf::Event wheelEvent(float delta, int x, int y);
    static sf::Event buttonEvent(sf::Mouse::Button button, bool pressed, sf::Vector2i at);
    // The events that tell the App of what the test changed in input since the window last told
    // it, for a test that runs the App's own loop (ScriptedLoopHost) instead of frame().
    [[nodiscard]] std::vector<sf::Event> inputChanges() { return withInputEvents({}); }
    // Types text one character per event, in one frame.
    void type(const std::string& text);
    // Presses a key for one frame (key-pressed event and the held state), then releases it.
    void tapKey(sf::Keyboard::Key key);
    // Moves the pointer (takes effect in the next frame's update).
    void moveTo(sf::Vector2f point);
    // Left click at a point: a frame to move there, a frame with the button down, one after release.
    void clickAt(sf::Vector2f point);
    // Middle of the file-list row showing the entry named name (raw bytes, as listed), taken
    // from its selection box as the last frame laid it out: after changing the scroll by hand,
    // run a frame before asking. Throws when no row has that name or it was never laid out.
    [[nodiscard]] sf::Vector2f rowPoint(const std::string& name) const;
    // The middle of the editor's text field at the window's size and the editor's zoom: inside the
    // field and below a short text, so a click there puts the cursor at the text's end. On a whole
    // pixel, as the pointer is.
    [[nodiscard]] sf::Vector2f editorTextPoint() {
        const sf::FloatRect area = EditorPanel::area(app->frame().windowSize(), app->editorPanel.zoom);
        return {std::floor(area.left + area.width / 2.f), std::floor(area.top + area.height / 2.f)};
    }
    // A point on the window clear of every item the pointer could act on in any stage or pop-up
    // (buttons, icons, fields, rows, tiles, the editor's text field, the lists' viewports), as
    // laid out by the last frame: where a test rests the pointer "over nothing". Found by a scan
    // from the lower right corner, so it is the same point while the layout stays; the points up
    // to four pixels to its right or below are clear too. Throws before the first frame and when
    // the layout leaves no such point.
    [[nodiscard]] sf::Vector2f pointOverNothing();
    // The same as a pointer position.
    [[nodiscard]] sf::Vector2i pixelOverNothing() { return sf::Vector2i(pointOverNothing()); }
    // Centre of a drawable's global bounds.
    template <class T>
    static sf::Vector2f centreOf(const T& item) {
        const sf::FloatRect b = item.getGlobalBounds();
        return {b.left + b.width / 2.f, b.top + b.height / 2.f};
    }

    SandboxDirectory sandbox;
    ScriptedInput input;
    ManualTime time;
    RecordingShell shell;
    ScriptedKeyboardLayout keyboardLayout;
    ScriptedRandom random;
    RecordingClipboard clipboard;
    // Shared with the App's helper threads, which may outlive it.
    std::shared_ptr<ScriptedDrives> sharedDrives = std::make_shared<ScriptedDrives>();
    std::shared_ptr<ScriptedDirectories> sharedDirectories = std::make_shared<ScriptedDirectories>();
    ScriptedDrives& drives = *sharedDrives;
    ScriptedDirectories& directories = *sharedDirectories;
    ScriptedWireless wireless;
    ScriptedSessionEvents sessionEvents;
    ScriptedScreen screen;
    Services services;
    // The App under test, through the harness that names its state.
    std::unique_ptr<AppHarness> app;

private:
    // The events plus, before them, those of the scripted input's changes they leave out: focus
    // and the pointer where they differ from what the App tracks (a move made while either side is
    // unfocused comes while unfocused), keys put into or taken out of input.keys since the last
    // frame; after them the presses and releases of input.buttons. A key the given events press
    // stays down until they release it, as on a real keyboard.
    std::vector<sf::Event> withInputEvents(const std::vector<sf::Event>& events);
    std::vector<sf::Event> withButtonEvents(const std::vector<sf::Event>& events);
    std::set<sf::Mouse::Button> buttonsReported;
    std::set<sf::Keyboard::Key> keysReported;
    int framesRun = 0;
};

// The situations in which the vault's panels must not act: not unlocked, or not focused.
struct ClosedGate {
    const char* label;
    VaultStage stage;
    bool focused;
};
inline constexpr ClosedGate closedGates[] = {{"locked", VaultStage::locked, true}, {"set-up", VaultStage::setUp, true}, {"unfocused", VaultStage::unlocked, false}};

// How many times part occurs in text (overlapping occurrences count).
std::size_t countOf(const std::string& text, const std::string& part);

// Reads a whole file; empty when missing.
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);

// Failed comparisons name the stage.
inline void PrintTo(VaultStage stage, std::ostream* out) {
    switch (stage) {
        case VaultStage::setUp: *out << "setUp"; return;
        case VaultStage::locked: *out << "locked"; return;
        case VaultStage::unlocked: *out << "unlocked"; return;
    }
    *out << "VaultStage(" << static_cast<int>(stage) << ")";
}

// Failed comparisons show a secret's bytes as text.
inline void PrintTo(const SecretBytes& bytes, std::ostream* out) { *out << '"' << bytes.view() << '"'; }

// The cipher's plaintext as a plain string, for comparisons in tests; the cipher itself only
// decrypts into SecretBytes.
bool decryptedText(const unsigned char* iv, std::string_view hex, std::string& plain, const SecretBytes& key);

// A login record in the form builds wrote before the salted one: "\nPassword: " and the password,
// encrypted under the key derived from its first eight bytes.
std::string legacyRecord(const std::string& password, const unsigned char* iv);
