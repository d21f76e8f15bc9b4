// The X server's answers: the window manager's _NET_WORKAREA for the current desktop (else the
// whole screen) and the desktop's scale (GDK_SCALE, QT_SCALE_FACTOR, else Xft.dpi).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/Screen.h"
#include "platform/unix/QuietDisplay.h"

namespace {

// CARDINAL values of a root window property, or none.
bool readCardinals(Display* display, Window root, const char* name, long count, long offset, long* out) {
    const Atom property = XInternAtom(display, name, True);
    if (property == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, root, property, offset, count, False, XA_CARDINAL, &type, &format,
                                          &items, &after, &data);
    const bool read = status == Success && type == XA_CARDINAL && format == 32 && items == static_cast<unsigned long>(count);
    if (read) {
        // Format 32 comes as longs, whatever their width.
        const long* values = reinterpret_cast<const long*>(data);
        for (long i = 0; i < count; ++i) out[i] = values[i];
    }
    if (data != nullptr) XFree(data);
    return read;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

class ScreenUnix final : public ScreenInfo {
public:
    ScreenFacts beforeWindow() override { return facts(); }
    ScreenFacts of(const sf::Window&) override { return facts(); }
    // The desktop's scale is one for all its monitors and is read once.
    void follow(sf::Window&) override {}

private:
    // Read once: the desktop's settings and work area change rarely, and each read is a round trip.
    std::optional<ScreenFacts> known;

    ScreenFacts facts() {
        if (known) return *known;
        ScreenFacts read;
        Display* display = openQuietDisplay();
        std::string resources;
        if (display != nullptr) {
            const int screen = DefaultScreen(display);
            const Window root = RootWindow(display, screen);
            read.workArea = sf::IntRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
            long desktop = 0;
            if (!readCardinals(display, root, "_NET_CURRENT_DESKTOP", 1, 0, &desktop)) desktop = 0;
            long area[4] = {};
            if (readCardinals(display, root, "_NET_WORKAREA", 4, desktop * 4, area) && area[2] > 0 && area[3] > 0) {
                read.workArea = sf::IntRect(static_cast<int>(area[0]), static_cast<int>(area[1]),
                                            static_cast<int>(area[2]), static_cast<int>(area[3]));
            }
            if (const char* string = XResourceManagerString(display); string != nullptr) resources = string;
            closeQuietDisplay(display);
        }
        read.scale = desktopScale(environment("GDK_SCALE"), environment("QT_SCALE_FACTOR"), resources);
        known = read;
        return read;
    }
};

}  // namespace

std::unique_ptr<ScreenInfo> makeSystemScreen() { return std::make_unique<ScreenUnix>(); }
