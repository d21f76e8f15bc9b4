/*
 * Opening a connection lists it in one process-wide, mutex-guarded route and, the first time,
 * installs the handler; the handler drops errors of listed connections and passes on the rest, and
 * closing unlists.
 */
#include "platform/unix/QuietDisplay.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Xlib's error handler gets no context but the connection, so the quiet connections and the
// handler to pass the others to are kept where the handler can find them.
struct ErrorRoute {
    std::mutex mutex;
    std::vector<Display*> quiet;
    XErrorHandler previous = nullptr;
    bool installed = false;
};

ErrorRoute& errorRoute() {
    static ErrorRoute route;
    return route;
}

int routeError(Display* display, XErrorEvent* error) {
    ErrorRoute& route = errorRoute();
    XErrorHandler previous = nullptr;
    {
        const std::lock_guard<std::mutex> lock(route.mutex);
        if (std::find(route.quiet.begin(), route.quiet.end(), display) != route.quiet.end()) return 0;
        previous = route.previous;
    }
    // Called with the lock released, as an earlier handler that came back to this mutex would
    // deadlock.
    return previous != nullptr ? previous(display, error) : 0;
}

}  // namespace

Display* openQuietDisplay() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    ErrorRoute& route = errorRoute();
    bool install = false;
    {
        const std::lock_guard<std::mutex> lock(route.mutex);
        route.quiet.push_back(display);
        // Claimed under the lock so that only one caller installs; a second install would get
        // routeError back as previous, and it would call itself endlessly.
        install = !route.installed;
        route.installed = true;
    }
    if (install) {
        XErrorHandler previous = XSetErrorHandler(routeError);
        const std::lock_guard<std::mutex> lock(route.mutex);
        route.previous = previous;
    }
    return display;
}

void closeQuietDisplay(Display* display) {
    if (display == nullptr) return;
    // Closed while still listed, because the requests XCloseDisplay flushes can still raise errors
    // to drop.
    XCloseDisplay(display);
    ErrorRoute& route = errorRoute();
    const std::lock_guard<std::mutex> lock(route.mutex);
    route.quiet.erase(std::remove(route.quiet.begin(), route.quiet.end(), display), route.quiet.end());
}
