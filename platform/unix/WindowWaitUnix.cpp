// The X11 wait: ppoll on SFML's display connection, on an eventfd other threads write to wake the
// loop, and on a quiet connection of this layer that selects only Expose on the vault's window.
// SFML selects no Expose itself, and the loop draws nothing unless asked, so an uncovered window
// would otherwise stay unpainted until the next input.
#include "platform/WindowWait.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/unix/QuietDisplay.h"

namespace {
// A longer wait is cut here; the caller waits again.
constexpr sf::Int64 longestWaitMicros = sf::Int64{3600} * 1000000;
}  // namespace

struct WindowWait::Wake {
    int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    Wake() = default;
    Wake(const Wake&) = delete;
    Wake& operator=(const Wake&) = delete;
    ~Wake() {
        if (fd >= 0) ::close(fd);
    }
    void signal() const {
        const std::uint64_t one = 1;
        if (fd < 0) return;
        while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
    bool take() const {
        std::uint64_t count = 0;
        return fd >= 0 && ::read(fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
    }
};

struct WindowWait::System {
    Display* exposures = nullptr;
    ::Window watched = 0;

    System() = default;
    System(const System&) = delete;
    System& operator=(const System&) = delete;
    ~System() { closeQuietDisplay(exposures); }

    // Reads the quiet connection's events; true when one of them was an Expose.
    bool takeExposures() const {
        if (exposures == nullptr) return false;
        bool exposed = false;
        while (XPending(exposures) > 0) {
            XEvent event;
            XNextEvent(exposures, &event);
            if (event.type == Expose && event.xexpose.window == watched) exposed = true;
        }
        return exposed;
    }
};

WindowWait::WindowWait() : woken(std::make_shared<Wake>()), system(std::make_unique<System>()) {}

WindowWait::~WindowWait() = default;

void WindowWait::watch(sf::WindowHandle window) {
    if (system->exposures == nullptr) system->exposures = openQuietDisplay();
    if (system->exposures == nullptr) return;
    system->watched = window;
    // Each client has its own event mask on a window: this one leaves SFML's as it is.
    XSelectInput(system->exposures, window, ExposureMask);
    XFlush(system->exposures);
}

void WindowWait::wake() { woken->signal(); }

std::function<void()> WindowWait::waker() const {
    return [wake = woken] { wake->signal(); };
}

WindowWait::Ended WindowWait::wait(const sf::Window& /*window*/, sf::Time timeout) {
    if (woken->take() || system->takeExposures()) return Ended::redraw;
    // SFML keeps one display connection for its windows and their GL contexts and does not show
    // it; the context it made current for drawing the window names it.
    Display* display = glXGetCurrentDisplay();
    if (display != nullptr) {
        // Requests still buffered would hold back the replies and events they cause. Xlib's
        // queue is not looked at: SFML takes only its own windows' events from it, and events
        // left there for others (a window manager's) would end every wait at once.
        XFlush(display);
    }
    const sf::Int64 micros = std::clamp<sf::Int64>(timeout.asMicroseconds(), 0, longestWaitMicros);
    timespec span{};
    span.tv_sec = static_cast<time_t>(micros / 1000000);
    span.tv_nsec = static_cast<long>(micros % 1000000) * 1000;
    pollfd waits[3] = {{woken->fd, POLLIN, 0},
                       {system->exposures != nullptr ? ConnectionNumber(system->exposures) : -1, POLLIN, 0},
                       {display != nullptr ? ConnectionNumber(display) : -1, POLLIN, 0}};
    int ready = 0;
    while ((ready = ::ppoll(waits, 3, &span, nullptr)) < 0 && errno == EINTR) {
    }
    if (woken->take() || system->takeExposures()) return Ended::redraw;
    if (ready == 0) return Ended::timeout;
    return Ended::input;
}
