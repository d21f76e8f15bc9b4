#pragma once
// The screen the window goes on: its work area (the part panels and docks leave free) and the
// desktop's scale factor. Read at start and again when the window says it moved or was resized,
// never per frame: each read may be a round trip to the display server.
#include <memory>
#include <string>

#include <SFML/Graphics/Rect.hpp>

namespace sf { class Window; }

struct ScreenFacts {
    // In the screen's pixels.
    sf::IntRect workArea{0, 0, 1920, 1080};
    // Logical units to pixels: 1 at 96 dots per inch, 2 on a 200% screen.
    float scale = 1.f;
};

class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;
    // The screen a new window opens on (the one holding the pointer, else the primary one).
    [[nodiscard]] virtual ScreenFacts beforeWindow() = 0;
    // The screen window is on now.
    [[nodiscard]] virtual ScreenFacts of(const sf::Window& window) = 0;
    // From now on a change of the scale under window (moved to a monitor of another DPI on
    // Windows) resizes it to the size the system suggests for the new scale: the App hears it as
    // a resize and asks of() again. Nothing where the scale is the desktop's, read at start.
    virtual void follow(sf::Window& window) = 0;
};

std::unique_ptr<ScreenInfo> makeSystemScreen();

// A raw factor clamped to 1..4 and rounded to quarter steps, as scales are offered; anything
// unreadable (zero, negative, not a number) is 1.
[[nodiscard]] float usableScale(float raw);
// The scale the desktop's settings ask for, first that is set of: GDK_SCALE, QT_SCALE_FACTOR,
// the resource database's Xft.dpi / 96. Empty strings are unset; resources is the X resource
// manager string ("Xft.dpi:\t192\n...").
[[nodiscard]] float desktopScale(const std::string& gdkScale, const std::string& qtScale, const std::string& resources);
