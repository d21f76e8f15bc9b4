// Waits until a window has been repainted a number of times, or a deadline passes. The program
// reads the mouse buttons and keys as levels once per frame and presents every frame it runs, so
// N repaints after an input change mean its frames have seen that change: this is how the tests
// know a press was held long enough, however loaded the machine is.
// The program draws only when something changed; with "ask" the tool asks for each repaint it
// waits for, by an Expose sent to the window (to the clients that watch its exposures), after the
// input the test gave before it: each repaint then comes from a frame that saw that input. Wine
// repaints an exposed window from its own copy without the program; "nudge" asks there by moving
// the pointer a pixel over the window, right and back by turns (a move the program draws for).
// Usage: wait_frames <window id> <repaints> <deadline in seconds> [ask|nudge]
// Prints the repaints counted and the seconds taken; exit status 0 when all came in time, 1 at
// the deadline, 2 on bad use, 3 when the window is gone.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool windowGone = false;

int noteError(Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) windowGone = true;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool nudge = argc == 5 && std::strcmp(argv[4], "nudge") == 0;
    const bool ask = nudge || (argc == 5 && std::strcmp(argv[4], "ask") == 0);
    if (argc != 4 && !ask) {
        std::fprintf(stderr, "usage: %s <window id> <repaints> <deadline in seconds> [ask|nudge]\n", argv[0]);
        return 2;
    }
    const Window window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    const long wanted = std::strtol(argv[2], nullptr, 10);
    const double deadline = std::strtod(argv[3], nullptr);
    if (window == 0 || wanted < 0 || !(deadline > 0)) {
        std::fprintf(stderr, "%s: bad arguments\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "the display has no DAMAGE extension\n");
        return 1;
    }
    XSetErrorHandler(noteError);

    // NonEmpty reports once when the damaged region stops being empty; emptying it again after
    // each report re-arms it, so the repaints of one frame are counted once and a frame that is
    // presented while this tool is starved merges with the next (never counted twice).
    const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    XSync(display, False);
    if (windowGone) {
        std::fprintf(stderr, "window %lu does not exist\n", static_cast<unsigned long>(window));
        return 3;
    }
    // The server reports a visible window as wholly damaged when the damage object is made; that
    // report is no repaint. The region stays non-empty until it is emptied, so nothing else can
    // have been reported yet.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
    XDamageSubtract(display, damage, None, None);
    bool nudgeFrom = false, nudgedRight = false;
    int nudgeX = 0, nudgeY = 0;
    const auto askForRepaint = [&] {
        if (!ask) return;
        XEvent expose{};
        expose.xexpose.type = Expose;
        expose.xexpose.display = display;
        expose.xexpose.window = window;
        expose.xexpose.width = 1;
        expose.xexpose.height = 1;
        XSendEvent(display, window, False, ExposureMask, &expose);
        if (!nudge) return;
        // The pointer goes a pixel right, and back at the next ask: Wine sends no move for a
        // pointer that ends where it was. It starts where it is over the window; one outside is
        // first brought to the window's lower right corner, where the tests rest it over nothing.
        if (!nudgeFrom) {
            Window root = 0, child = 0;
            int rootX = 0, rootY = 0, x = 0, y = 0;
            unsigned int mask = 0;
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, window, &attributes)) return;
            XQueryPointer(display, window, &root, &child, &rootX, &rootY, &x, &y, &mask);
            if (x < 0 || y < 0 || x >= attributes.width - 1 || y >= attributes.height) {
                x = attributes.width - 3;
                y = attributes.height - 3;
            }
            nudgeX = x;
            nudgeY = y;
            nudgeFrom = true;
        }
        nudgedRight = !nudgedRight;
        XWarpPointer(display, None, window, 0, 0, 0, 0, nudgeX + (nudgedRight ? 1 : 0), nudgeY);
    };
    askForRepaint();
    XFlush(display);

    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    long counted = 0;
    while (counted < wanted && !windowGone) {
        while (XPending(display) > 0 && counted < wanted) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damageEvent + XDamageNotify) {
                XDamageSubtract(display, damage, None, None);
                ++counted;
                if (counted < wanted) askForRepaint();
            }
        }
        XFlush(display);
        if (counted >= wanted) break;
        const double left = deadline - elapsed();
        if (left <= 0) break;
        // Wakes at least twice a second to ask after the window: a vanished one sends no more
        // reports, only a BadWindow when asked.
        pollfd source{ConnectionNumber(display), POLLIN, 0};
        const int waitMs = left < 0.5 ? static_cast<int>(left * 1000) + 1 : 500;
        if (::poll(&source, 1, waitMs) == 0) {
            XWindowAttributes attributes;
            XGetWindowAttributes(display, window, &attributes);
        }
    }
    const double taken = elapsed();
    if (!windowGone) XDamageDestroy(display, damage);
    XSync(display, False);
    XCloseDisplay(display);
    std::printf("%ld %.3f\n", counted, taken);
    if (counted >= wanted) return 0;
    return windowGone ? 3 : 1;
}
