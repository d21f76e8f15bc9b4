#include "platform/WindowWait.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <time.h>

#include <cerrno>

// SFML keeps one display connection for its windows and their GL contexts and does not show it;
// the context it made current for drawing the window names it.
bool waitForWindowInput(const sf::Window& /*window*/, sf::Time timeout) {
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr) return false;
    // Requests still buffered would hold back the replies and events they cause.
    XFlush(display);
    const sf::Int64 micros = timeout.asMicroseconds() > 0 ? timeout.asMicroseconds() : 0;
    timespec wait{};
    wait.tv_sec = static_cast<time_t>(micros / 1000000);
    wait.tv_nsec = static_cast<long>(micros % 1000000) * 1000;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    while (::ppoll(&connection, 1, &wait, nullptr) < 0 && errno == EINTR) {
    }
    return true;
}
