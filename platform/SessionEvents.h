#pragma once
#include <memory>

#include <SFML/Window/WindowHandle.hpp>

// Tells the vault that the user is leaving the machine: the desktop session was locked (or
// its screen saver started), or the machine is about to sleep. The system's messages arrive
// on their own; the frame loop takes them once per frame.
class SessionEvents {
public:
    virtual ~SessionEvents() = default;
    // How many times the user left since the last call; 0 when not at all. Each message is
    // counted once, by the first call after it arrived.
    [[nodiscard]] virtual int takeLockRequests() = 0;
    // True while a message waits to be taken; asked by the frame loop while it idles, so the
    // frame that locks runs at once instead of at the next low-rate frame.
    [[nodiscard]] virtual bool lockRequestPending() = 0;
    // The window whose event wait a message cuts short; called again whenever the window is
    // made anew.
    virtual void wakeWindow(sf::WindowHandle window) = 0;
};

std::unique_ptr<SessionEvents> makeSystemSessionEvents();
