#pragma once
#include <limits>

#include <SFML/System/Time.hpp>

namespace sf {
class Window;
class Event;
}  // namespace sf

// When the loop runs its frames: only when something changed. A window event, an uncovered
// window or finished helper work draws a frame at once (or when the full rate allows); while
// something on screen moves by itself or a button is held (a drag, a held arrow) frames follow at
// the full rate; otherwise the next frame waits for the earliest moment a clock changes what the
// vault does or shows (the auto-lock, the clipboard's erase, a draft due, a listing's wait, the
// caret's blink), and without one there is no next frame at all. A pure decision: App feeds it
// what each frame saw and what arrived while it waited.
class FramePacer {
public:
    // What the frame just run saw.
    struct FrameFacts {
        sf::Time start;  // when it began
        // It handled an event whose effect ImGui shows only a frame later (a press, a pointer
        // move, focus, a new size: windows and menus that open are laid out first): one more
        // frame follows. Keys and typed text show in their own frame.
        bool settling = false;
        bool held = false;       // a pointer button is held down in the focused window
        bool animating = false;  // something on screen still moves by itself
        // The earliest moment after which a clock changes what the vault does or shows.
        sf::Time nextClockChange = never;
    };

    static inline const sf::Time never = sf::microseconds(std::numeric_limits<sf::Int64>::max());
    // The full rate: 144 frames per second.
    static inline const sf::Time fullRateInterval = sf::microseconds(1000000 / 144);
    // A clock read this long after its deadline has passed it.
    static inline const sf::Time clockMargin = sf::milliseconds(1);

    // Frames at the full rate run back to back when not limited (frame-level tests, benchmarks).
    void setLimited(bool limited) { fullRate = limited ? fullRateInterval : sf::Time::Zero; }

    // After each frame: notes what it saw and returns when the next frame is due (never: none).
    sf::Time afterFrame(const FrameFacts& frame);
    // An event, an uncovering or a wake arrived at now while the loop waited: the frame that
    // handles it is due at once, or when the full rate allows. Returns the new due time.
    sf::Time arrived(sf::Time now);

    [[nodiscard]] sf::Time due() const { return dueAt; }
    // The last decision keeps the full rate (something moves or is held).
    [[nodiscard]] bool running() const { return fullRateNext; }

private:
    sf::Time fullRate = fullRateInterval;
    // The first frame is due at once.
    sf::Time dueAt;
    sf::Time lastStart;
    bool started = false;
    bool fullRateNext = false;
};

// What the loop asks of the system between frames: the window's events and a wait that input cuts
// short. Frame tests script both, so they neither sleep nor depend on what the display server
// sends.
class LoopHost {
public:
    enum class Woken {
        events,  // the window may have events, or the timeout passed: the loop looks again
        redraw,  // the window must be drawn again (uncovered) or other work woke the loop
        ended,   // the host ends this turn of the loop without a frame (a test's horizon)
    };
    virtual ~LoopHost() = default;
    // Takes the window's next pending event, if there is one.
    virtual bool pollEvent(sf::Window& window, sf::Event& event) = 0;
    // Waits until the window may have an event, or for at most the timeout; may return early.
    virtual Woken waitForInput(sf::Window& window, sf::Time timeout) = 0;
};

class WindowWait;

class SystemLoopHost final : public LoopHost {
public:
    explicit SystemLoopHost(WindowWait& wait) : windowWait(wait) {}
    bool pollEvent(sf::Window& window, sf::Event& event) override;
    Woken waitForInput(sf::Window& window, sf::Time timeout) override;

private:
    WindowWait& windowWait;
};
