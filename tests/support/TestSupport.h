#pragma once
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <SFML/Window/Event.hpp>

#include "app/App.h"
#include "platform/Services.h"

// Keyboard, mouse and focus as a test script sets them.
class ScriptedInput final : public Input {
public:
    bool keyPressed(sf::Keyboard::Key key) const override { return keys.count(key) != 0; }
    bool buttonPressed(sf::Mouse::Button button) const override { return buttons.count(button) != 0; }
    sf::Vector2i mousePosition(const sf::Window&) const override { return mouse; }
    bool hasFocus(const sf::Window&) const override { return focused; }

    std::set<sf::Keyboard::Key> keys;
    std::set<sf::Mouse::Button> buttons;
    sf::Vector2i mouse{-100, -100};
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
    std::vector<Call> calls;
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

// Builds the real App in a real window (needs an X display) with scripted input, time and
// platform services, and runs frames under the test's control.
class FrameHarness {
public:
    // prepare runs inside the sandbox before the App is built (to seed state files).
    explicit FrameHarness(const std::function<void(const std::filesystem::path&)>& prepare = {});
    ~FrameHarness();

    // One frame: the given events through the event pass (window events are drained and
    // ignored), then update and both draw passes.
    void frame(const std::vector<sf::Event>& events = {});
    // Runs n frames, advancing time by step before each.
    void frames(int n, sf::Time step = sf::seconds(1.f / 144.f));
    void advance(sf::Time by) { time.advance(by); }

    // Event helpers.
    static sf::Event textEvent(sf::Uint32 codePoint);
    static sf::Event keyEvent(sf::Keyboard::Key key, bool pressed = true);
    static sf::Event mouseMoveEvent(int x, int y);
    static sf::Event wheelEvent(float delta, int x, int y);
    // Types text one character per event, in one frame.
    void type(const std::string& text);
    // Presses a key for one frame (key-pressed event and the held state), then releases it.
    void tapKey(sf::Keyboard::Key key);
    // Moves the pointer (takes effect in the next frame's update).
    void moveTo(sf::Vector2f point);
    // Left click at a point: a frame to move there, a frame with the button down, one after release.
    void clickAt(sf::Vector2f point);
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
    Services services;
    std::unique_ptr<App> app;
};

// Reads a whole file; empty when missing.
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);
