#pragma once
// The frame loop's sleep: until the window's connection to the display has something to read, the
// window must be painted again, another thread wakes the loop, or a timeout passes. One per App,
// made and waited on by the thread that runs the window; wake() may come from any thread.
#include <functional>
#include <memory>

#include <SFML/System/Time.hpp>
#include <SFML/Window/WindowHandle.hpp>

namespace sf {
class Window;
}

class WindowWait {
public:
    enum class Ended {
        input,    // the window may have events (or the wait was cut short): read them, decide again
        redraw,   // the window was uncovered, or wake() was called: a frame is due now
        timeout,  // the timeout passed
    };

    WindowWait();
    ~WindowWait();
    WindowWait(const WindowWait&) = delete;
    WindowWait& operator=(const WindowWait&) = delete;

    // The window whose uncovering asks for a frame; called again whenever the window is made anew.
    void watch(sf::WindowHandle window);
    // Waits; the caller has just taken every event the window had. A timeout of
    // FramePacer::never-like size waits until something happens.
    Ended wait(const sf::Window& window, sf::Time timeout);
    // From any thread: the next wait (or the one under way) ends with redraw.
    void wake();
    // The same for threads that may outlive this wait (a listing that never answers): it keeps
    // what it signals alive, and signals nobody once the wait is gone.
    [[nodiscard]] std::function<void()> waker() const;

private:
    struct System;
    struct Wake;
    std::shared_ptr<Wake> woken;
    std::unique_ptr<System> system;
};
