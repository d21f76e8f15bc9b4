/*
 * Drives the ImGui adapter for SFML through a real window, with hand-built events and a scripted
 * input source in place of a physical keyboard and mouse. Information reaches the adapter by two
 * routes: events go through processEvent between frames, while pointer position, held buttons and
 * focus come from the ScriptedInput handed to update. The fixture's frame() puts the widget code
 * between update and render, and the tests then read ImGui's state, the edited text or captured
 * pixels. Tests that draw call updateFontTexture after init and before their first frame.
 */
#include "app/ImGuiSfml.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/OpenGL.hpp>
#include <SFML/Window/Event.hpp>
#include <gtest/gtest.h>

#include "platform/Input.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const char* const monoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
// A fixed step of about 6.9 ms, so ImGui's clock does not depend on how fast the machine runs the
// tests.
const sf::Time frameTime = sf::seconds(1.f / 144.f);

// Tests write the public fields, and the adapter sees the new values at the next update.
class ScriptedInput final : public Input {
public:
    // Left of and above the window, so no widget is hovered until a test moves the pointer.
    sf::Vector2i pointer{-50, -50};
    bool buttons[sf::Mouse::ButtonCount] = {};
    bool focused = true;

    // No key is ever reported as held, so a keyboard test has to send key events.
    bool keyPressed(sf::Keyboard::Key) const override { return false; }
    bool buttonPressed(sf::Mouse::Button button) const override { return buttons[button]; }
    // The window is ignored: pointer already counts as window-relative pixels.
    sf::Vector2i mousePosition(const sf::Window&) const override { return pointer; }
    bool hasFocus(const sf::Window&) const override { return focused; }
};

sf::Event keyEvent(sf::Event::EventType type, sf::Keyboard::Key code, bool control = false, bool shift = false,
                   bool alt = false, bool system = false) {
    sf::Event event{};
    event.type = type;
    // The braces fill SFML's member order, where alt comes before control and shift, not this
    // function's parameter order. All four are bools, so a swap would compile without complaint.
    event.key = {code, alt, control, shift, system};
    return event;
}

sf::Event textEvent(sf::Uint32 unicode) {
    sf::Event event{};
    event.type = sf::Event::TextEntered;
    event.text.unicode = unicode;
    return event;
}

sf::Event buttonEvent(sf::Event::EventType type, sf::Mouse::Button button) {
    sf::Event event{};
    event.type = type;
    // The event's position stays (0, 0); tests place the pointer through ScriptedInput instead.
    event.mouseButton = {button, 0, 0};
    return event;
}

sf::Event plainEvent(sf::Event::EventType type) {
    sf::Event event{};
    event.type = type;
    return event;
}

// Copies what has been drawn into the window so far, so call it after render. Row 0 of the image
// is the top row, which lets tests use window coordinates for pixels.
sf::Image capture(const sf::RenderWindow& window) {
    sf::Texture texture;
    texture.create(window.getSize().x, window.getSize().y);
    texture.update(window);
    return texture.copyToImage();
}

// A fresh temporary directory, removed with the object.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp replaces the X characters in place, so it needs a writable string and not a
        // literal.
        std::string pattern = (fs::temp_directory_path() / "imguisfml-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

class ImGuiSfmlTest : public ::testing::Test {
protected:
    sf::RenderWindow window{sf::VideoMode(400, 300), "ImGuiSfml test"};
    ScriptedInput input;
    // Declared after the window, so it is destroyed first, while the window object still exists.
    ImGuiSfml gui;

    // A failed assertion here keeps the test body from running. The font texture is not built yet,
    // because the font tests must add their fonts before that.
    void SetUp() override {
        ASSERT_TRUE(window.isOpen());
        gui.init(window, sf::Vector2f(window.getSize()));
        ASSERT_TRUE(gui.running());
    }

    // Runs one complete frame. The callback must close each ImGui window it opens before it
    // returns.
    void frame(const std::function<void()>& widgets) {
        gui.update(window, input, frameTime);
        widgets();
        gui.render(window);
    }

    // A borderless ImGui window covering (x, y) to (x + w, y + h).
    static void fixedWindow(const char* name, float x, float y, float w, float h,
                            ImGuiWindowFlags extra = 0) {
        // Position and size apply to the next Begin only, so both calls have to come before it.
        // The caller ends the window with ImGui::End.
        ImGui::SetNextWindowPos(ImVec2(x, y));
        ImGui::SetNextWindowSize(ImVec2(w, h));
        ImGui::Begin(name, nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         extra);
    }
};

// ---- Fonts ----

TEST_F(ImGuiSfmlTest, FontIsNamedAfterItsFileAndKeepsOnlyItsRanges) {
    // Pairs of inclusive first and last code points, closed by a 0. The array is static because
    // ImGui refers to glyph ranges by pointer and reads them when the atlas is built.
    static const ImWchar ranges[] = {0x0020, 0x007F, 0x0400, 0x04FF, 0};
    TempDir dir;
    const fs::path backslashed = dir.path / "fonts\\Mono.ttf";  // a Windows-style path as one file name
    fs::copy_file(monoFont, backslashed);

    struct Case {
        std::string path;
        const char* name;
    };
    // The expected name is what follows the last slash or backslash, then the size:
    // "fonts\Mono.ttf" at 25 gives "Mono.ttf, 25px".
    const Case cases[] = {{monoFont, "DejaVuSansMono.ttf, 25px"}, {backslashed.string(), "Mono.ttf, 25px"}};
    std::vector<ImFont*> fonts;
    for (const Case& c : cases) {
        fonts.push_back(gui.addFont(c.path, 25.f, ranges));
        ASSERT_NE(fonts.back(), nullptr) << c.path;
    }
    gui.updateFontTexture();  // the atlas attaches each font's configuration when it builds
    for (std::size_t i = 0; i < fonts.size(); ++i) EXPECT_STREQ(fonts[i]->GetDebugName(), cases[i].name);

    ImGuiIO& io = ImGui::GetIO();
    EXPECT_NE(io.Fonts->TexID, ImTextureID{});
    // Exactly the two added fonts: no default font joins them when others were loaded.
    ASSERT_EQ(io.Fonts->Fonts.Size, 2);
    const ImFont* font = io.Fonts->Fonts[0];
    EXPECT_FLOAT_EQ(font->FontSize, 25.f);
    // The plain FindGlyph would return the fallback glyph for a missing character, so only the
    // NoFallback form can show that a glyph is absent.
    EXPECT_NE(font->FindGlyphNoFallback(L'A'), nullptr);
    EXPECT_NE(font->FindGlyphNoFallback(0x0416), nullptr);  // Cyrillic Zhe, inside the ranges
    EXPECT_EQ(font->FindGlyphNoFallback(0x03B1), nullptr);  // Greek alpha, outside them
}

TEST_F(ImGuiSfmlTest, UnreadableFontAddsNothingAndTheDefaultFontIsBuilt) {
    static const ImWchar ranges[] = {0x0020, 0x007F, 0};
    TempDir dir;
    const fs::path empty = dir.path / "empty.ttf";
    const fs::path garbage = dir.path / "garbage.ttf";
    const fs::path truncated = dir.path / "truncated.ttf";
    std::ofstream(empty).flush();
    std::ofstream(garbage) << "this is not a font file, only some text";
    {
        // The first 4096 bytes keep the genuine font header but lose most of the data it points
        // to, so a check of the header alone would accept this file.
        std::ifstream in(monoFont, std::ios::binary);
        std::vector<char> head(4096);
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        std::ofstream(truncated, std::ios::binary).write(head.data(), static_cast<std::streamsize>(head.size()));
    }

    // The directory itself is in the list because Linux can open one for reading, and only the
    // read then fails.
    for (const fs::path& path : {dir.path / "missing.ttf", dir.path, empty, garbage, truncated}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(gui.addFont(path.string(), 25.f, ranges), nullptr);
    }
    // ImGui keeps one configuration entry per added font. A leftover entry from a failed load
    // would be picked up by the atlas build below.
    EXPECT_EQ(ImGui::GetIO().Fonts->ConfigData.Size, 0);

    gui.updateFontTexture();
    // An atlas without fonts gets ImGui's built-in font when it is built, hence one font and not
    // none.
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 1);
    EXPECT_NE(ImGui::GetIO().Fonts->TexID, ImTextureID{});
    frame([] { ImGui::Text("still draws"); });
}

// ---- Keyboard ----

class ImGuiSfmlTextTest : public ImGuiSfmlTest {
protected:
    // The field edits this array in place, and its 64 bytes include the terminating zero.
    char buffer[64] = {};
    bool fieldActive = false;

    void SetUp() override {
        // The base class must come first: it initialises the adapter, on which the font texture
        // and the frames depend.
        ImGuiSfmlTest::SetUp();
        gui.updateFontTexture();
        editFrame(true);
        editFrame();  // the focus request takes effect in the frame after it
        ASSERT_TRUE(fieldActive);
    }

    // One frame with a multiline field that accepts tabs, so only the adapter filters control characters.
    void editFrame(bool takeFocus = false) {
        frame([&] {
            fixedWindow("edit", 0, 0, 400, 300);
            // Gives focus to the next widget submitted, so it has to stand before the text field.
            if (takeFocus) ImGui::SetKeyboardFocusHere();
            ImGui::InputTextMultiline("##text", buffer, sizeof(buffer), ImVec2(300, 200),
                                      ImGuiInputTextFlags_AllowTabInput);
            // Refers to the last submitted item, so nothing may come between the field and this
            // call.
            fieldActive = ImGui::IsItemActive();
            ImGui::End();
        });
    }

    // Delivers all events before a single frame. Events that ImGui must see in different frames
    // need separate calls, and an empty list just runs one frame.
    void send(const std::vector<sf::Event>& events) {
        for (const sf::Event& event : events) gui.processEvent(event);
        editFrame();
    }
};

TEST_F(ImGuiSfmlTextTest, PrintableCharactersReachTheFocusedField) {
    struct Case {
        sf::Uint32 unicode;
        const char* appended;
    };
    // Characters from 0x80 up arrive as UTF-8, so 0x00E9 becomes the two bytes C3 A9. Control
    // characters, including 127, must add nothing.
    const Case cases[] = {
        {'a', "a"}, {0x00E9, "\xC3\xA9"}, {0x0416, "\xD0\x96"}, {'\n', ""}, {'\t', ""}, {'\b', ""}, {127, ""},
    };
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unicode);
        gui.processEvent(textEvent(c.unicode));
        // Checked before the frame, which empties the queue. Each case therefore starts from zero:
        // 'a' leaves one entry, a tab none.
        EXPECT_EQ(ImGui::GetIO().InputQueueCharacters.Size, *c.appended ? 1 : 0);
        editFrame();
        expected += c.appended;
        EXPECT_EQ(std::string(buffer), expected);
    }
}

TEST_F(ImGuiSfmlTextTest, BackspaceKeyRemovesTheLastCharacter) {
    send({textEvent('a'), textEvent('b')});
    ASSERT_STREQ(buffer, "ab");
    send({keyEvent(sf::Event::KeyPressed, sf::Keyboard::Backspace)});
    EXPECT_STREQ(buffer, "a");
    // The release gets its own frame, so the next press counts as new. Without it the key would
    // look held and would delete again only after ImGui's repeat delay.
    send({keyEvent(sf::Event::KeyReleased, sf::Keyboard::Backspace)});
    send({keyEvent(sf::Event::KeyPressed, sf::Keyboard::Backspace)});
    EXPECT_STREQ(buffer, "");
}

// Synthetic and very fast typing presses and releases a key between two frames.
TEST_F(ImGuiSfmlTextTest, KeyPressedAndReleasedBetweenFramesStillActs) {
    send({textEvent('a')});
    // The newline comes from the Enter key itself, as no text event is sent and the adapter drops
    // a '\n' character anyway.
    send({keyEvent(sf::Event::KeyPressed, sf::Keyboard::Enter), keyEvent(sf::Event::KeyReleased, sf::Keyboard::Enter)});
    send({textEvent('b')});
    EXPECT_STREQ(buffer, "a\nb");
    // The key counts as released from the next frame on: no repeat.
    send({});
    send({});
    EXPECT_STREQ(buffer, "a\nb");
    EXPECT_FALSE(ImGui::GetIO().KeysDown[sf::Keyboard::Enter]);

    // A quick Control tap does not leave Control held.
    send({keyEvent(sf::Event::KeyPressed, sf::Keyboard::LControl, false),
          keyEvent(sf::Event::KeyReleased, sf::Keyboard::LControl, true)});
    send({});
    EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
    // ImGui's text field ignores characters while Control is held without Alt, so the c arriving
    // also shows that Control is up.
    send({textEvent('c')});
    EXPECT_STREQ(buffer, "a\nbc");
}

TEST_F(ImGuiSfmlTextTest, ControlASelectsAllSoTypingReplacesIt) {
    send({textEvent('a'), textEvent('b'), textEvent('c')});
    ASSERT_STREQ(buffer, "abc");
    // As X11 reports them: a modifier's own event carries the state from before it.
    send({keyEvent(sf::Event::KeyPressed, sf::Keyboard::LControl, false),
          keyEvent(sf::Event::KeyPressed, sf::Keyboard::A, true)});
    send({keyEvent(sf::Event::KeyReleased, sf::Keyboard::A, true),
          keyEvent(sf::Event::KeyReleased, sf::Keyboard::LControl, true)});
    EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
    send({textEvent('x')});
    EXPECT_STREQ(buffer, "x");
}

TEST_F(ImGuiSfmlTest, ModifierFlagsFollowKeyEvents) {
    using K = sf::Keyboard;
    const auto press = [](K::Key code, bool control = false, bool shift = false, bool alt = false, bool system = false) {
        return keyEvent(sf::Event::KeyPressed, code, control, shift, alt, system);
    };
    const auto release = [](K::Key code, bool control = false, bool shift = false, bool alt = false,
                            bool system = false) {
        return keyEvent(sf::Event::KeyReleased, code, control, shift, alt, system);
    };
    struct Case {
        const char* what;
        std::vector<sf::Event> events;
        bool ctrl, shift, alt, super;
    };
    // The flags combine the modifier keys still held with those reported by other keys. With both
    // Controls down, releasing the left one leaves ctrl true because the right one is held.
    // Pressing B with all four flags set turns on all four, although no modifier key had an event
    // of its own.
    const Case cases[] = {
        {"ctrl pressed alone", {press(K::LControl)}, true, false, false, false},
        // Released before a frame saw it: held for that one frame (the next frame releases it).
        {"ctrl tapped between frames", {press(K::RControl), release(K::RControl, true)}, true, false, false, false},
        {"one of two ctrls released", {press(K::LControl), press(K::RControl, true), release(K::LControl, true)},
         true, false, false, false},
        {"flags of another key", {press(K::B, true, true, true, true)}, true, true, true, true},
        {"shift, alt and system keys", {press(K::LShift), press(K::RAlt, false, true), press(K::LSystem, false, true, true)},
         false, true, true, true},
        {"lost focus releases all", {press(K::LShift), press(K::Z, false, true), plainEvent(sf::Event::LostFocus)},
         false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one adapter, so this clears the keys left over from the previous case,
        // such as the left Control of the first.
        gui.processEvent(plainEvent(sf::Event::LostFocus));
        for (const sf::Event& event : c.events) gui.processEvent(event);
        // Read straight after the events: no frame runs here, so processEvent itself must have
        // updated the flags.
        const ImGuiIO& io = ImGui::GetIO();
        EXPECT_EQ(io.KeyCtrl, c.ctrl);
        EXPECT_EQ(io.KeyShift, c.shift);
        EXPECT_EQ(io.KeyAlt, c.alt);
        EXPECT_EQ(io.KeySuper, c.super);
    }
}

// ---- Pointer ----

class ImGuiSfmlPointerTest : public ImGuiSfmlTest {
protected:
    void SetUp() override {
        ImGuiSfmlTest::SetUp();
        gui.updateFontTexture();
        input.pointer = {150, 125};  // inside the button below
    }

    // One frame with a 100 by 50 button at (100, 100); true when it reports a click.
    bool buttonFrame() {
        bool clicked = false;
        frame([&] {
            fixedWindow("pointer", 0, 0, 400, 300);
            // The ImGui window starts at (0, 0), and the button covers x 100 to 200 and y 100 to
            // 150.
            ImGui::SetCursorScreenPos(ImVec2(100, 100));
            clicked = ImGui::Button("Go", ImVec2(100, 50));
            ImGui::End();
        });
        return clicked;
    }
};

// ImGui reports a click when the mouse button is released over the widget. The first frame
// establishes the hover, the second sees the press and the third the release, so only the third
// returns true.
TEST_F(ImGuiSfmlPointerTest, ButtonIsClickedByHeldButtonAcrossFrames) {
    EXPECT_FALSE(buttonFrame());
    input.buttons[sf::Mouse::Left] = true;
    EXPECT_FALSE(buttonFrame());
    input.buttons[sf::Mouse::Left] = false;
    EXPECT_TRUE(buttonFrame());

    input.pointer = {20, 20};  // off the button
    input.buttons[sf::Mouse::Left] = true;
    buttonFrame();
    input.buttons[sf::Mouse::Left] = false;
    EXPECT_FALSE(buttonFrame());
}

TEST_F(ImGuiSfmlPointerTest, PressAndReleaseWithinOneFrameStillClick) {
    EXPECT_FALSE(buttonFrame());
    // The polled button state stays up throughout, so the click can come only from these two
    // events.
    gui.processEvent(buttonEvent(sf::Event::MouseButtonPressed, sf::Mouse::Left));
    gui.processEvent(buttonEvent(sf::Event::MouseButtonReleased, sf::Mouse::Left));
    EXPECT_FALSE(buttonFrame());  // pressed in this frame
    EXPECT_TRUE(buttonFrame());   // released in this one
    EXPECT_FALSE(buttonFrame());  // the remembered press is spent
}

TEST_F(ImGuiSfmlPointerTest, QuickPressReachesTheMatchingImGuiButton) {
    struct Case {
        sf::Mouse::Button button;
        int index;
    };
    for (const Case c : {Case{sf::Mouse::Left, 0}, Case{sf::Mouse::Right, 1}, Case{sf::Mouse::Middle, 2}}) {
        SCOPED_TRACE(c.index);
        gui.processEvent(buttonEvent(sf::Event::MouseButtonPressed, c.button));
        gui.processEvent(buttonEvent(sf::Event::MouseButtonReleased, c.button));
        frame([&] {
            // Checks all three buttons, so a press that reaches the wrong index fails as well as
            // one that is lost.
            for (int i = 0; i < 3; ++i) EXPECT_EQ(ImGui::IsMouseClicked(i), i == c.index) << i;
        });
        frame([&] { EXPECT_TRUE(ImGui::IsMouseReleased(c.index)); });
    }
}

TEST_F(ImGuiSfmlPointerTest, UnfocusedWindowHasNoPointer) {
    // The scripted pointer still lies over the button. Losing focus alone must hide it, and the
    // press and release below must not click.
    input.focused = false;
    buttonFrame();
    EXPECT_FALSE(ImGui::IsMousePosValid());
    input.buttons[sf::Mouse::Left] = true;
    buttonFrame();
    input.buttons[sf::Mouse::Left] = false;
    EXPECT_FALSE(buttonFrame());
}

TEST_F(ImGuiSfmlPointerTest, WheelsScrollTheWindowUnderThePointer) {
    struct Case {
        sf::Mouse::Wheel wheel;
        bool horizontal;
    };
    for (const Case c : {Case{sf::Mouse::VerticalWheel, false}, Case{sf::Mouse::HorizontalWheel, true}}) {
        SCOPED_TRACE(c.horizontal ? "horizontal" : "vertical");
        ImVec2 scroll;
        // One window for both cases: ImGui keeps sending the wheel to the window it last scrolled for a while.
        const auto scrollFrame = [&](bool reset = false) {
            frame([&] {
                fixedWindow("scrolled", 0, 0, 400, 300, ImGuiWindowFlags_HorizontalScrollbar);
                if (reset) {
                    ImGui::SetScrollX(0);
                    ImGui::SetScrollY(0);
                }
                ImGui::Dummy(ImVec2(2000, 2000));
                scroll = ImVec2(ImGui::GetScrollX(), ImGui::GetScrollY());
                ImGui::End();
            });
        };
        // Starts the case from zero, as the vertical case leaves the shared window scrolled. The
        // second frame lets the reset and the size of the 2000 by 2000 content take effect.
        scrollFrame(true);
        scrollFrame();
        sf::Event event{};
        event.type = sf::Event::MouseWheelScrolled;
        event.mouseWheelScroll = {c.wheel, -1.f, 150, 125};  // down / right
        gui.processEvent(event);
        // Two frames give the wheel movement time to show in the offsets read by the lambda.
        scrollFrame();
        scrollFrame();
        EXPECT_EQ(scroll.x > 0, c.horizontal);
        EXPECT_EQ(scroll.y > 0, !c.horizontal);
    }
}

// ---- Rendering ----

TEST_F(ImGuiSfmlTest, RenderDrawsIntoTheWindowAlsoAfterItIsRecreated) {
    gui.updateFontTexture();
    const auto drawAndCapture = [&] {
        window.clear(sf::Color::Black);
        frame([] {
            fixedWindow("paint", 20, 10, 120, 80);
            ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(1, 0, 0, 1));
            ImGui::SetCursorScreenPos(ImVec2(30, 20));
            // The "##" label shows no text, and the pointer is outside the window, so the button
            // is painted in the plain red pushed above and not in its hover colour.
            ImGui::Button("##red", ImVec2(100, 40));
            ImGui::PopStyleColor();
            ImGui::End();
        });
        return capture(window);
    };

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const sf::Image shot = drawAndCapture();
        EXPECT_EQ(shot.getPixel(80, 40), sf::Color::Red);        // inside the button
        // In the first round this is y = 300 - 40 = 260. A picture drawn upside down would put the
        // red there.
        EXPECT_EQ(shot.getPixel(80, window.getSize().y - 40), sf::Color::Black);  // its mirror image: untouched
        EXPECT_EQ(shot.getPixel(300, 200), sf::Color::Black);
        // The program re-creates its window on resize; the shared font texture must carry over.
        window.close();
        window.create(sf::VideoMode(500, 320), "ImGuiSfml test, re-created");
        // glIsTexture asks the current OpenGL context, so the new window's context has to be
        // active first.
        ASSERT_TRUE(window.setActive(true));
        EXPECT_EQ(glIsTexture(static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(ImGui::GetIO().Fonts->TexID))),
                  GL_TRUE);
    }
    // init was given 400 by 300. The second round drew in the re-created window, so update must
    // have taken over the new size.
    EXPECT_FLOAT_EQ(ImGui::GetIO().DisplaySize.x, 500.f);
}

TEST_F(ImGuiSfmlTest, UnbalancedUpdateAndRenderCallsAreHarmless) {
    gui.updateFontTexture();
    const auto redBox = [](const char* name, float x) {
        fixedWindow(name, x, 50, 100, 100);
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(x, 50), ImVec2(x + 100, 150), IM_COL32(255, 0, 0, 255));
        ImGui::End();
    };

    // A frame that was never rendered is dropped by the next update.
    gui.update(window, input, frameTime);
    redBox("dropped", 20);
    window.clear(sf::Color::Black);
    frame([&] { redBox("kept", 250); });
    sf::Image shot = capture(window);
    // The dropped box would cover x 20 to 120 and the kept one x 250 to 350, so each pixel lies
    // well inside its own box.
    EXPECT_EQ(shot.getPixel(70, 100), sf::Color::Black);
    EXPECT_EQ(shot.getPixel(300, 100), sf::Color::Red);

    // A render without a new frame draws nothing, not the last frame again.
    window.clear(sf::Color::Black);
    gui.render(window);
    shot = capture(window);
    EXPECT_EQ(shot.getPixel(300, 100), sf::Color::Black);
}

// ---- Clipboard and settings ----

TEST_F(ImGuiSfmlTest, CopiesAndPastesGoThroughTheClipboardSeam) {
    // Without a clipboard, copies go nowhere and pastes find nothing.
    ImGui::SetClipboardText("lost");
    // The result must be an empty string and not null, which EXPECT_STREQ tells apart.
    EXPECT_STREQ(ImGui::GetClipboardText(), "");

    RecordingClipboard clipboard;
    gui.useClipboard(&clipboard);
    // The bytes must arrive unchanged. A hex escape also swallows any hex digits that follow it,
    // so the next character has to be something else, such as the space or the r here.
    const std::string written = "Pa\xC3\x9F w\xC3\xB6rd \xE2\x9C\x93";  // "Paß wörd ✓"
    ImGui::SetClipboardText(written.c_str());
    ASSERT_EQ(clipboard.count("setText"), 1u);
    EXPECT_EQ(clipboard.calls.back().text, written);

    // In the last case the clipboard has contents but cannot be read, and the paste must come back
    // empty instead of exposing them.
    const struct {
        const char* name;
        std::string contents;
        bool available;
        std::string pasted;
    } cases[] = {
        {"multibyte text", "\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87 42", true, "\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87 42"},
        {"empty clipboard", "", true, ""},
        {"clipboard not readable", "kept elsewhere", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clipboard.contents = c.contents;
        clipboard.available = c.available;
        EXPECT_EQ(std::string(ImGui::GetClipboardText()), c.pasted);
    }
    // One read for each case. The read at the top came before the clipboard was attached and does
    // not count.
    EXPECT_EQ(clipboard.count("getText"), 3u);
    // The clipboard is a local that dies before the fixture's adapter, so it is detached first.
    gui.useClipboard(nullptr);
}

TEST(ImGuiSfmlSettingsTest, NoIniFileIsWritten) {
    TempDir dir;
    const fs::path previous = fs::current_path();
    // ImGui's default settings file is a relative path, so a stray one would land in this empty
    // directory.
    fs::current_path(dir.path);
    {
        sf::RenderWindow window(sf::VideoMode(200, 150), "ini");
        ScriptedInput input;
        ImGuiSfml gui;
        gui.init(window, sf::Vector2f(200, 150));
        gui.updateFontTexture();
        for (int i = 0; i < 3; ++i) {
            gui.update(window, input, frameTime);
            // Opened without the NoSavedSettings flag that fixedWindow sets, so ImGui has a window
            // position worth saving.
            ImGui::Begin("remembered window");
            ImGui::Text("moved about");
            ImGui::End();
            gui.render(window);
        }
        // ImGui can also write its settings when its context is shut down, so the directory is
        // checked only after this.
        gui.shutdown();
        EXPECT_FALSE(gui.running());
    }
    // The working directory belongs to the whole process. It is restored before TempDir deletes
    // the directory, so later tests do not run in a removed one.
    fs::current_path(previous);
    EXPECT_TRUE(fs::is_empty(dir.path));
}

}  // namespace
