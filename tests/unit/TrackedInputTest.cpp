#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <SFML/Window/Event.hpp>

#include "platform/Input.h"

namespace {

using Key = sf::Keyboard::Key;
using Button = sf::Mouse::Button;

sf::Event key(Key code, bool down = true) {
    sf::Event e{};
    e.type = down ? sf::Event::KeyPressed : sf::Event::KeyReleased;
    e.key.code = code;
    return e;
}
sf::Event button(Button which, bool down = true) {
    sf::Event e{};
    e.type = down ? sf::Event::MouseButtonPressed : sf::Event::MouseButtonReleased;
    e.mouseButton.button = which;
    e.mouseButton.x = 5;
    e.mouseButton.y = 6;
    return e;
}
sf::Event move(int x, int y) {
    sf::Event e{};
    e.type = sf::Event::MouseMoved;
    e.mouseMove.x = x;
    e.mouseMove.y = y;
    return e;
}
sf::Event wheel(int x, int y) {
    sf::Event e{};
    e.type = sf::Event::MouseWheelScrolled;
    e.mouseWheelScroll.delta = 1.f;
    e.mouseWheelScroll.x = x;
    e.mouseWheelScroll.y = y;
    return e;
}
sf::Event plain(sf::Event::EventType type) {
    sf::Event e{};
    e.type = type;
    return e;
}
// A frame's end between two runs of events.
const sf::Event frameEnd = plain(sf::Event::Count);

struct KeyState {
    Key key;
    bool down, pressed;  // the exact level; what a frame sees
};
struct ButtonState {
    Button button;
    bool down, pressed;
};

TEST(TrackedInput, EventSequencesLeaveTheStateTheWindowReported) {
    const struct {
        const char* label;
        std::vector<sf::Event> events;  // frameEnd: the frame's update is done there
        std::vector<KeyState> keys;
        std::vector<ButtonState> buttons;
        sf::Vector2i pointer;
        bool focused;
    } cases[] = {
        {"a key pressed", {key(Key::A)}, {{Key::A, true, true}, {Key::B, false, false}}, {}, pointerOutside, true},
        {"held past the frame's end", {key(Key::A), frameEnd}, {{Key::A, true, true}}, {}, pointerOutside, true},
        {"tapped between two frames: the frame sees it", {key(Key::A), key(Key::A, false)}, {{Key::A, false, true}}, {},
         pointerOutside, true},
        {"and the frame after does not", {key(Key::A), key(Key::A, false), frameEnd}, {{Key::A, false, false}}, {},
         pointerOutside, true},
        {"released without a press", {key(Key::A, false)}, {{Key::A, false, false}}, {}, pointerOutside, true},
        {"focus lost with keys and buttons held",
         {key(Key::LControl), key(Key::S), button(Button::Left), plain(sf::Event::LostFocus)},
         {{Key::LControl, false, false}, {Key::S, false, false}}, {{Button::Left, false, false}}, {5, 6}, false},
        {"focus gained lets go of what was held before",
         {plain(sf::Event::LostFocus), key(Key::A), plain(sf::Event::GainedFocus)}, {{Key::A, false, false}}, {},
         pointerOutside, true},
        // 127: the largest code the key type can hold at all.
        {"codes outside the table are ignored",
         {key(Key::Unknown), key(static_cast<Key>(Key::KeyCount)), key(static_cast<Key>(127)),
          button(static_cast<Button>(Button::ButtonCount))},
         {{Key::Unknown, false, false}, {Key::A, false, false}, {static_cast<Key>(Key::KeyCount), false, false}},
         {{static_cast<Button>(Button::ButtonCount), false, false}, {Button::Left, false, false}}, {5, 6}, true},
        {"pointer moves", {move(10, 20), move(30, 40)}, {}, {}, {30, 40}, true},
        {"a drag past the window's edge still reports", {move(10, 20), plain(sf::Event::MouseLeft), move(-5, 900)}, {},
         {}, {-5, 900}, true},
        {"left, then a press where it came back", {move(10, 20), plain(sf::Event::MouseLeft), button(Button::Right)},
         {}, {{Button::Right, true, true}}, {5, 6}, true},
        {"a wheel notch without a move before it", {wheel(70, 80)}, {}, {}, {70, 80}, true},
        {"a click between two frames", {button(Button::Left), button(Button::Left, false)}, {},
         {{Button::Left, false, true}}, {5, 6}, true},
        {"and the frame after", {button(Button::Left), button(Button::Left, false), frameEnd}, {},
         {{Button::Left, false, false}}, {5, 6}, true},
        {"resized under the pointer", {move(10, 20), plain(sf::Event::Resized)}, {}, {}, pointerOutside, true},
        {"text changes no level", {plain(sf::Event::TextEntered)}, {{Key::A, false, false}},
         {{Button::Left, false, false}}, pointerOutside, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TrackedInput input;
        input.start(true);
        for (const sf::Event& e : c.events) {
            if (e.type == sf::Event::Count) input.frameDone();
            else input.handle(e);
        }
        for (const KeyState& k : c.keys) {
            EXPECT_EQ(input.keyDown(k.key), k.down) << k.key;
            EXPECT_EQ(input.keyPressed(k.key), k.pressed) << k.key;
        }
        for (const ButtonState& b : c.buttons) {
            EXPECT_EQ(input.buttonDown(b.button), b.down) << b.button;
            EXPECT_EQ(input.buttonPressed(b.button), b.pressed) << b.button;
        }
        EXPECT_EQ(input.pointer(), c.pointer);
        EXPECT_EQ(input.pointerInside(), c.pointer != pointerOutside);
        EXPECT_EQ(input.focused(), c.focused);
    }
}

TEST(TrackedInput, StartTakesTheWindowsFocusAndNothingHeld) {
    for (const bool focused : {false, true}) {
        TrackedInput input;
        input.handle(key(Key::A));
        input.handle(button(Button::Middle));
        input.start(focused);
        EXPECT_EQ(input.focused(), focused);
        EXPECT_FALSE(input.keyPressed(Key::A));
        EXPECT_FALSE(input.buttonPressed(Button::Middle));
    }
}

}  // namespace
