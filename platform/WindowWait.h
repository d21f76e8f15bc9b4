#pragma once
#include <SFML/System/Time.hpp>

namespace sf {
class Window;
}

// Waits for the window's next input without spinning: returns once the connection to the display
// has something new to read, or after the timeout. The caller has just taken every event the
// window had. False, at once, where the platform can't wait on the connection: the caller then
// sleeps in short steps and asks the window itself.
bool waitForWindowInput(const sf::Window& window, sf::Time timeout);
