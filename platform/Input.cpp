#include "platform/Input.h"

#include <cstddef>

#include <SFML/Window/Event.hpp>

namespace {

// The index of a code in its table, or -1 for one outside it.
template <class Code>
int slot(Code code, int count) {
    const int index = static_cast<int>(code);
    return index >= 0 && index < count ? index : -1;
}

}  // namespace

void TrackedInput::start(bool focused) {
    releaseAll();
    focus = focused;
}

void TrackedInput::releaseAll() {
    keysDown.fill(false);
    keysPressedInFrame.fill(false);
    buttonsDown.fill(false);
    buttonsPressedInFrame.fill(false);
}

void TrackedInput::handle(const sf::Event& event) {
    switch (event.type) {
    case sf::Event::KeyPressed:
    case sf::Event::KeyReleased: {
        const int key = slot(event.key.code, sf::Keyboard::KeyCount);
        if (key < 0) break;
        const bool down = event.type == sf::Event::KeyPressed;
        keysDown[static_cast<std::size_t>(key)] = down;
        if (down) keysPressedInFrame[static_cast<std::size_t>(key)] = true;
        break;
    }
    case sf::Event::MouseButtonPressed:
    case sf::Event::MouseButtonReleased: {
        const int button = slot(event.mouseButton.button, sf::Mouse::ButtonCount);
        // A press or release says where the pointer is: a window that appeared under a resting
        // pointer has seen no move yet.
        position = {event.mouseButton.x, event.mouseButton.y};
        inside = true;
        if (button < 0) break;
        const bool down = event.type == sf::Event::MouseButtonPressed;
        buttonsDown[static_cast<std::size_t>(button)] = down;
        if (down) buttonsPressedInFrame[static_cast<std::size_t>(button)] = true;
        break;
    }
    case sf::Event::MouseWheelScrolled:
        position = {event.mouseWheelScroll.x, event.mouseWheelScroll.y};
        inside = true;
        break;
    case sf::Event::MouseMoved:
        // A drag that left the window still reports where the pointer is.
        position = {event.mouseMove.x, event.mouseMove.y};
        inside = true;
        break;
    case sf::Event::MouseLeft:
        position = pointerOutside;
        inside = false;
        break;
    case sf::Event::GainedFocus:
    case sf::Event::LostFocus:
        // Whatever was pressed or let go of while another window had focus never reached this one.
        releaseAll();
        focus = event.type == sf::Event::GainedFocus;
        break;
    case sf::Event::Resized:
        // The window moved under the pointer or the pointer is on its frame: where it is over the
        // content is known again from its next move.
        position = pointerOutside;
        inside = false;
        break;
    default:
        break;
    }
}

void TrackedInput::frameDone() {
    keysPressedInFrame.fill(false);
    buttonsPressedInFrame.fill(false);
}

bool TrackedInput::keyDown(sf::Keyboard::Key key) const {
    const int index = slot(key, sf::Keyboard::KeyCount);
    return index >= 0 && keysDown[static_cast<std::size_t>(index)];
}

bool TrackedInput::buttonDown(sf::Mouse::Button button) const {
    const int index = slot(button, sf::Mouse::ButtonCount);
    return index >= 0 && buttonsDown[static_cast<std::size_t>(index)];
}

bool TrackedInput::keyPressed(sf::Keyboard::Key key) const {
    const int index = slot(key, sf::Keyboard::KeyCount);
    return index >= 0 && (keysDown[static_cast<std::size_t>(index)] || keysPressedInFrame[static_cast<std::size_t>(index)]);
}

bool TrackedInput::buttonPressed(sf::Mouse::Button button) const {
    const int index = slot(button, sf::Mouse::ButtonCount);
    return index >= 0 &&
           (buttonsDown[static_cast<std::size_t>(index)] || buttonsPressedInFrame[static_cast<std::size_t>(index)]);
}

sf::Vector2i TrackedInput::mousePosition(const sf::Window&) const { return position; }

bool TrackedInput::hasFocus(const sf::Window&) const { return focus; }
