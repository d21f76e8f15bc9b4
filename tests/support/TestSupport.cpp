#include "support/TestSupport.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "auth/LoginRecordStore.h"
#include "crypto/DocumentCipher.h"

namespace fs = std::filesystem;

// Without the variable this is the current directory, so it finds the repository only until a
// sandbox has changed directory; afterwards it would return the sandbox itself.
fs::path SandboxDirectory::repositoryRoot() {
    if (const char* root = std::getenv("LARKVANE_SOURCE_DIR")) return root;
    return fs::current_path();
}

// The starting directory is remembered before anything changes, and the move into the sandbox
// comes last, so a relative repository path still resolves against the place the test was started
// from.
SandboxDirectory::SandboxDirectory() : previous(fs::current_path()) {
    const fs::path repo = repositoryRoot();
    std::random_device seed;
    root = fs::temp_directory_path() / ("larkvane-test-" + std::to_string(seed()) + std::to_string(seed()));
    fs::create_directories(root / "src" / "Saves");
    for (const char* assets : {"Textures", "Fonts"}) {
        // Copies where links can't be made (Windows without the privilege to make them).
        std::error_code noLink;
        // The link target is made absolute because a relative one would be resolved from the
        // folder that holds the link, not from the starting directory.
        fs::create_directory_symlink(fs::absolute(repo / "src" / assets), root / "src" / assets, noLink);
        if (noLink) fs::copy(repo / "src" / assets, root / "src" / assets, fs::copy_options::recursive);
    }
    fs::current_path(root);
}

// The error-code overloads keep a failed clean-up from throwing out of a destructor. The directory
// is left before it is deleted, since Windows refuses to remove a process's current directory.
// Removal deletes the asset links themselves and does not follow them into the repository.
SandboxDirectory::~SandboxDirectory() {
    std::error_code ignored;
    fs::current_path(previous, ignored);
    fs::remove_all(root, ignored);
}

FrameHarness::FrameHarness(const std::function<void(const fs::path&)>& prepare) : FrameHarness(ScreenFacts{{0, 0, 1920, 1080}, 1.f}, prepare) {}

// The sandbox member is already constructed here, so the current directory is the sandbox when
// prepare seeds it and when the App is built. The screen facts and all service pointers are set
// first because the App receives them at construction.
FrameHarness::FrameHarness(const ScreenFacts& screenFacts, const std::function<void(const fs::path&)>& prepare) {
    screen.facts = screenFacts;
    if (prepare) prepare(sandbox.path());
    services.time = &time;
    services.shell = &shell;
    services.keyboardLayout = &keyboardLayout;
    services.random = &random;
    services.clipboard = &clipboard;
    services.drives = sharedDrives;
    services.directories = sharedDirectories;
    // Done before the App exists, because list() reads fromDisk without taking its lock and may
    // run on a helper thread.
    sharedDirectories->fromDisk.insert(DraftStore::defaultFolder);
    services.wireless = &wireless;
    services.sessionEvents = &sessionEvents;
    services.screen = &screen;
    AppOptions options;
    options.limitFrameRate = false;
    app = std::make_unique<AppHarness>(services, options);
}

FrameHarness::~FrameHarness() {
    if (app) app->shutdown();
    app.reset();
    // Threads still held by the test end; they own their share of the stand-ins.
    drives.release();
    directories.releaseAll();
}

// A held folder is skipped because its listing cannot finish until the test releases it, and
// waiting would only use up the ten seconds. The result is dropped: after a timeout the frame goes
// ahead with the listing still pending.
void FrameHarness::settleListing() {
    const FolderListing& listing = app->fileListPanel.listing;
    if (listing.pending() && !directories.isHeld(listing.path())) {
        static_cast<void>(listing.settle(std::chrono::seconds(10)));
    }
}

void FrameHarness::settleHelpers() {
    // A test that holds the App's threads watches the check wait on purpose.
    if (!app->onSystemThreads()) return;
    static_cast<void>(app->unlockScreen.settleCheck(std::chrono::seconds(10)));
    static_cast<void>(app->exportPopup.settleExport(std::chrono::seconds(10)));
    static_cast<void>(app->optionsPopup.settleWrites(std::chrono::seconds(10)));
}

// Focus and pointer are compared with what the App tracks, so a difference is reported every frame
// until the App agrees; keys are compared with keysReported, the set held at the last call.
// Generated events come before the given ones, and button events come last.
std::vector<sf::Event> FrameHarness::withInputEvents(const std::vector<sf::Event>& events) {
    const TrackedInput& tracked = app->tracked;
    // Suppression works key by key: a given event for one key stops the generated event for that
    // key, while other changed keys are still reported.
    std::set<sf::Keyboard::Key> mentioned;
    bool focusMentioned = false, moveMentioned = false;
    for (const sf::Event& e : events) {
        if (e.type == sf::Event::KeyPressed || e.type == sf::Event::KeyReleased) mentioned.insert(e.key.code);
        focusMentioned = focusMentioned || e.type == sf::Event::GainedFocus || e.type == sf::Event::LostFocus;
        moveMentioned = moveMentioned || e.type == sf::Event::MouseMoved;
    }
    std::vector<sf::Event> all;
    const auto focusEvent = [](bool gained) {
        sf::Event e{};
        e.type = gained ? sf::Event::GainedFocus : sf::Event::LostFocus;
        return e;
    };
    const bool focusChanges = !focusMentioned && input.focused != tracked.focused();
    const bool moves = !moveMentioned && input.mouse != tracked.pointer();
    if (focusChanges && !input.focused) all.push_back(focusEvent(false));
    sf::Event left{};
    left.type = sf::Event::MouseLeft;
    // The outside position is a marker, not a place, so it is sent as the pointer leaving the
    // window rather than as a move to those coordinates.
    if (moves) all.push_back(input.mouse == pointerOutside ? left : mouseMoveEvent(input.mouse.x, input.mouse.y));
    if (focusChanges && input.focused) all.push_back(focusEvent(true));
    // Keys the script pressed or let go of since the last frame; a focus event let go of every
    // key, so those the script still holds are pressed again after it.
    // A chord put down at once (Ctrl and S in one frame) carries its modifiers, as a keyboard's does.
    const auto down = [this](sf::Keyboard::Key a, sf::Keyboard::Key b) {
        return input.keys.count(a) != 0 || input.keys.count(b) != 0;
    };
    for (const sf::Keyboard::Key key : input.keys) {
        const bool again = focusChanges && input.focused;
        if (mentioned.count(key) != 0 || (!again && keysReported.count(key) != 0)) continue;
        sf::Event e = keyEvent(key, true);
        // The flags come from the whole held set, not from events already queued: the set is
        // ordered by key code, so for Ctrl and S the S press is queued before the Ctrl press and
        // must already say that Ctrl is down.
        e.key.control = down(sf::Keyboard::LControl, sf::Keyboard::RControl);
        e.key.shift = down(sf::Keyboard::LShift, sf::Keyboard::RShift);
        e.key.alt = down(sf::Keyboard::LAlt, sf::Keyboard::RAlt);
        all.push_back(e);
    }
    for (const sf::Keyboard::Key key : keysReported) {
        if (mentioned.count(key) == 0 && input.keys.count(key) == 0) all.push_back(keyEvent(key, false));
    }
    // Takes in the mentioned keys too, so a press the test sent itself, with the key also in
    // input.keys, is not generated again in the next frame.
    keysReported = input.keys;
    all.insert(all.end(), events.begin(), events.end());
    return withButtonEvents(all);
}

// Given events update the record first, then the record is brought into line with input.buttons. A
// left press given as an event while input.buttons is empty therefore gets a release appended in
// the same frame; to hold a button across frames, put it in input.buttons.
std::vector<sf::Event> FrameHarness::withButtonEvents(const std::vector<sf::Event>& events) {
    std::vector<sf::Event> all = events;
    for (const sf::Event& e : events) {
        if (e.type == sf::Event::MouseButtonPressed) buttonsReported.insert(e.mouseButton.button);
        if (e.type == sf::Event::MouseButtonReleased) buttonsReported.erase(e.mouseButton.button);
    }
    for (const sf::Mouse::Button button : input.buttons) {
        if (buttonsReported.insert(button).second) all.push_back(buttonEvent(button, true, input.mouse));
    }
    for (auto it = buttonsReported.begin(); it != buttonsReported.end();) {
        if (input.buttons.count(*it) != 0) {
            ++it;
            continue;
        }
        all.push_back(buttonEvent(*it, false, input.mouse));
        it = buttonsReported.erase(it);
    }
    return all;
}

// The first waits let this frame pick up finished work; the last ones let work it started finish
// before the test looks. Real window events are thrown away so that the desktop's pointer and
// focus cannot mix with the script. The event list is complete before the first event is handled,
// so it is built from the App's state before the frame.
void FrameHarness::frame(const std::vector<sf::Event>& events) {
    settleListing();
    settleHelpers();
    sf::Event ignored{};
    while (app->window.pollEvent(ignored)) {
    }
    for (const sf::Event& e : withInputEvents(events)) app->handleEvent(e);
    app->renderFrame();
    ++framesRun;
    settleListing();
    settleHelpers();
}

// Runs the passes itself instead of calling renderFrame(), because the copy has to be taken
// between the last draw and display(); after display() the back buffer's content is no longer
// defined.
sf::Image FrameHarness::captureFrame(const std::vector<sf::Event>& events) {
    settleListing();
    settleHelpers();
    sf::Event ignored{};
    while (app->window.pollEvent(ignored)) {
    }
    for (const sf::Event& e : withInputEvents(events)) app->handleEvent(e);
    app->window.clear(sf::Color(49, 64, 70, 200));
    ++framesRun;
    app->update();
    app->drawPanels();
    app->drawOverlays();
    sf::Texture texture;
    texture.create(app->window.getSize().x, app->window.getSize().y);
    texture.update(app->window);
    app->window.display();
    settleListing();
    return texture.copyToImage();
}

// sf::Time holds whole microseconds, so the default step is 6944 µs and 144 frames advance 999936
// µs, just short of a second. A test that must pass one second needs a 145th frame.
void FrameHarness::frames(int n, sf::Time step) {
    for (int i = 0; i < n; ++i) {
        time.advance(step);
        frame();
    }
}

sf::Event FrameHarness::textEvent(sf::Uint32 codePoint) {
    sf::Event e{};
    e.type = sf::Event::TextEntered;
    e.text.unicode = codePoint;
    return e;
}

sf::Event FrameHarness::keyEvent(sf::Keyboard::Key key, bool pressed) {
    sf::Event e{};
    e.type = pressed ? sf::Event::KeyPressed : sf::Event::KeyReleased;
    e.key.code = key;
    return e;
}

sf::Event FrameHarness::mouseMoveEvent(int x, int y) {
    sf::Event e{};
    e.type = sf::Event::MouseMoved;
    e.mouseMove.x = x;
    e.mouseMove.y = y;
    return e;
}

sf::Event FrameHarness::buttonEvent(sf::Mouse::Button button, bool pressed, sf::Vector2i at) {
    sf::Event e{};
    e.type = pressed ? sf::Event::MouseButtonPressed : sf::Event::MouseButtonReleased;
    e.mouseButton.button = button;
    e.mouseButton.x = at.x;
    e.mouseButton.y = at.y;
    return e;
}

sf::Event FrameHarness::wheelEvent(float delta, int x, int y) {
    sf::Event e{};
    e.type = sf::Event::MouseWheelScrolled;
    e.mouseWheelScroll.wheel = sf::Mouse::VerticalWheel;
    e.mouseWheelScroll.delta = delta;
    e.mouseWheelScroll.x = x;
    e.mouseWheelScroll.y = y;
    return e;
}

// Each byte becomes one code point from 0 to 255, with no UTF-8 decoding: a two-byte character
// arrives as two separate ones. The unsigned type keeps bytes above 127 from turning into huge
// values.
void FrameHarness::type(const std::string& text) {
    std::vector<sf::Event> events;
    for (unsigned char c : text) events.push_back(textEvent(c));
    time.advance(sf::seconds(1.f / 144.f));
    frame(events);
}

// The key is set in input.keys and also given as an event, which keeps withInputEvents from adding
// a second press. These events carry no modifier flags even if Ctrl is held; for a chord, put both
// keys in input.keys and run a frame.
void FrameHarness::tapKey(sf::Keyboard::Key key) {
    input.keys.insert(key);
    time.advance(sf::seconds(1.f / 144.f));
    frame({keyEvent(key, true)});
    input.keys.erase(key);
    time.advance(sf::seconds(1.f / 144.f));
    frame({keyEvent(key, false)});
}

void FrameHarness::moveTo(sf::Vector2f point) {
    input.mouse = sf::Vector2i(static_cast<int>(point.x), static_cast<int>(point.y));
    time.advance(sf::seconds(1.f / 144.f));
    frame({mouseMoveEvent(input.mouse.x, input.mouse.y)});
}

// Only input.buttons changes here; withButtonEvents makes the press and the release, both at the
// position moveTo left in input.mouse.
void FrameHarness::clickAt(sf::Vector2f point) {
    moveTo(point);
    input.buttons.insert(sf::Mouse::Left);
    time.advance(sf::seconds(1.f / 144.f));
    frame();
    input.buttons.erase(sf::Mouse::Left);
    time.advance(sf::seconds(1.f / 144.f));
    frame();
}

sf::Vector2f FrameHarness::rowPoint(const std::string& name) const {
    for (const FileEntry& entry : app->fileListPanel.entries) {
        if (entry.name != name) continue;
        // Rows out of view are not placed; their box still sits at the origin.
        if (entry.selectBox.getPosition() == sf::Vector2f()) throw std::logic_error("row not laid out yet: " + name);
        return centreOf(entry.selectBox);
    }
    throw std::invalid_argument("no file-list row named " + name);
}

// Gathers the bounds of the listed items, then tests grid points against them. Closed pop-ups
// count as well, so a new clickable item has to be added here or the point may land on it.
sf::Vector2f FrameHarness::pointOverNothing() {
    // Before the first frame every item still sits where it was built, not where it is shown.
    if (framesRun == 0) throw std::logic_error("no frame has laid the screens out yet");
    std::vector<sf::FloatRect> items;
    auto add = [&](const auto& item) {
        const sf::FloatRect b = item.getGlobalBounds();
        // Items with no area, such as a text with nothing in it, cover no point and are left out.
        if (b.width > 0.f && b.height > 0.f) items.push_back(b);
    };
    AppHarness& a = *app;
    for (const auto& s : a.setupScreen.sprites) add(s);
    for (const auto& t : a.setupScreen.texts) add(t);
    add(a.unlockScreen.fieldSprite);
    add(a.unlockScreen.menuSprite);
    add(a.unlockScreen.advanceText);
    for (const auto& icon : a.fileMenu.icons) add(icon);
    for (const auto* s : {&a.fileMenu.nameField, &a.fileMenu.createButton, &a.fileMenu.deleteButton, &a.fileMenu.keepButton}) add(*s);
    items.push_back(EditorPanel::area(a.frame().windowSize(), a.editorPanel.zoom));
    add(a.editorPanel.exitButton);
    add(a.fileListPanel.viewport);
    for (const FileEntry& entry : a.fileListPanel.entries) add(entry.selectBox);
    for (const DriveTile& tile : a.driveTiles) add(tile.hitRect);
    // The drive panel is held by pointer and may not exist yet.
    if (a.drivePanel) add(a.drivePanel->viewport);
    add(a.searchBar.barSprite);
    const GeneratorPanel& g = a.generatorPanel;
    for (const auto* s : {&g.entry.toolHighlight, &g.regenerateButton, &g.copyButton, &g.closeButton, &g.decreaseArrow,
                          &g.increaseArrow, &g.numbersBox, &g.symbolsBox, &g.uppercaseBox})
        add(*s);
    add(g.background);
    add(g.sizeBackdrop);
    add(g.preferencesBackdrop);
    for (const auto* s : {&a.donatePanel.entry.toolHighlight, &a.donatePanel.closeButton, &a.donatePanel.donateButton}) add(*s);
    const OptionsPopup& o = a.optionsPopup;
    for (const auto* s : {&o.optionsCloseButton, &o.lockMinus, &o.lockPlus, &o.clipboardMinus, &o.clipboardPlus, &o.wrapBox}) add(*s);
    for (const auto& s : o.optionsPanels) add(s);
    const ExportPopup& e = a.exportPopup;
    for (const auto* s : {&e.exportCloseButton, &e.plainBox, &e.encryptedBox, &e.exportButton}) add(*s);
    add(e.exportNameBar);
    for (const auto& b : a.unsavedDialog.buttons) add(b);

    // A margin keeps the point and its neighbour off an item's edge.
    constexpr float margin = 4.f;
    // Candidates lie ten pixels apart, and each is tested with a nine-pixel square around it. In a
    // window 1000 wide the first x is 990, and its square covers pixels 986 to 994.
    constexpr int step = 10;
    const sf::Vector2i size = a.frame().windowSize();
    for (int y = size.y - step; y >= step; y -= step) {
        for (int x = size.x - step; x >= step; x -= step) {
            const sf::FloatRect spot(static_cast<float>(x) - margin, static_cast<float>(y) - margin, 2.f * margin + 1.f,
                                     2.f * margin + 1.f);
            bool clear = true;
            for (const sf::FloatRect& item : items) clear = clear && !item.intersects(spot);
            if (clear) return {static_cast<float>(x), static_cast<float>(y)};
        }
    }
    throw std::logic_error("the layout leaves no point over nothing");
}

// The search resumes one character after each match, so "aa" is found twice in "aaa". An empty
// part matches at every position including the end, giving the length plus one.
std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A missing file and an empty one give the same result, so a test that cares must check for
// existence separately.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Nothing reports a failure: if the folder does not exist, no file is written. The stream closes
// on return, so the content can be read back at once.
void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// The text is appended to plain, whatever the check said, so pass an empty string and look at the
// result before trusting the text.
bool decryptedText(const unsigned char* iv, std::string_view hex, std::string& plain, const SecretBytes& key) {
    SecretBytes secret;
    const bool ok = DocumentCipher::decryptChecked(iv, hex, secret, key);
    plain.append(secret.view());
    return ok;
}

// Only the hex form goes into the record; the raw cipher output is dropped. The iv is not part of
// the returned text, so decrypting needs the same one supplied separately.
std::string legacyRecord(const std::string& password, const unsigned char* iv) {
    std::string hex;
    std::string cipher;
    DocumentCipher::encrypt(iv, "\nPassword: " + password, hex, cipher, LoginRecordStore::deriveLegacyRecordKey(password));
    return hex + "\n";
}
