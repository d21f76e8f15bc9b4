/*
 * Answers each query from SFML's live device state at the moment of the call and keeps nothing;
 * key and button state ignores window focus.
 */
#include "platform/Input.h"

#include <SFML/Window/Window.hpp>

bool DeviceInput::keyPressed(sf::Keyboard::Key key) const { return sf::Keyboard::isKeyPressed(key); }

bool DeviceInput::buttonPressed(sf::Mouse::Button button) const { return sf::Mouse::isButtonPressed(button); }

sf::Vector2i DeviceInput::mousePosition(const sf::Window& window) const { return sf::Mouse::getPosition(window); }

bool DeviceInput::hasFocus(const sf::Window& window) const { return window.hasFocus(); }
