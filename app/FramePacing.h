#pragma once
#include <limits>

#include <SFML/System/Time.hpp>

namespace sf {
class Window;
class Event;
}  // namespace sf

// When the loop runs its frames. While the user acts, or something on screen moves by itself,
// frames run at the full rate; a second after the last of it the loop drops to a low rate, and
// wakes early for the next moment a clock changes what the vault does or shows, so every clock
// keeps its wall-clock behaviour. The per-frame work itself is the same at every rate.
class FramePacer {
public:
    // What the frame just run saw.
    struct FrameFacts {
        sf::Time start;        // when it began
        sf::Time cost;         // processor time it used, on every thread
        bool input = false;    // a window event, a held key or button, a pointer that moved
        bool animating = false;  // something on screen still moves by itself
        bool focused = true;
        // The earliest moment after which a clock changes what the vault does or shows.
        sf::Time nextClockChange = never;
    };

    static inline const sf::Time never = sf::microseconds(std::numeric_limits<sf::Int64>::max());
    // The full rate: 144 frames per second.
    static inline const sf::Time fullRateInterval = sf::microseconds(1000000 / 144);
    // How long after the last input or animation frames keep the full rate.
    static inline const sf::Time idleAfter = sf::seconds(1.f);
    // The low rate: at most 10 frames per second, 4 while the window is unfocused ...
    static inline const sf::Time idleInterval = sf::milliseconds(100);
    static inline const sf::Time unfocusedInterval = sf::milliseconds(250);
    // ... and fewer when frames are dear: the idle frames may use this share of one processor,
    // down to one frame per second. A software renderer takes milliseconds to fill the window.
    static constexpr float idleProcessorShare = 0.03f;
    static inline const sf::Time longestIdleInterval = sf::seconds(1.f);
    // A clock read this long after its deadline has passed it.
    static inline const sf::Time clockMargin = sf::milliseconds(1);
    // Where the wait can't be woken by input, the window is asked for events this often, so
    // input still wakes the loop within a frame of the full rate.
    static inline const sf::Time pollInterval = sf::milliseconds(2);

    // Frames at the full rate run back to back when not limited (frame-level tests, benchmarks).
    void setLimited(bool limited) { fullRate = limited ? fullRateInterval : sf::Time::Zero; }

    // After each frame: notes what it saw and returns when the next frame is due.
    sf::Time afterFrame(const FrameFacts& frame);
    // Input arrived at now while the loop waited: the frame that handles it is due at once, or
    // when the full rate allows. Returns the new due time.
    sf::Time inputArrived(sf::Time now);

    [[nodiscard]] sf::Time due() const { return dueAt; }
    // The last decision chose the low rate.
    [[nodiscard]] bool idle() const { return lowRate; }

private:
    sf::Time fullRate = fullRateInterval;
    sf::Time dueAt;
    sf::Time lastStart;
    sf::Time lastActive;
    sf::Time frameCost;  // smoothed over the last frames
    bool started = false;
    bool lowRate = false;
};

// What the loop asks of the system between frames: the window's events, a wait that input cuts
// short, the process's processor time. Frame tests script all three, so they neither sleep nor
// depend on what the display server sends.
class LoopHost {
public:
    virtual ~LoopHost() = default;
    // Takes the window's next pending event, if there is one.
    virtual bool pollEvent(sf::Window& window, sf::Event& event) = 0;
    // Waits until the window may have an event, or for at most the timeout; may return early.
    virtual void waitForInput(sf::Window& window, sf::Time timeout) = 0;
    // Processor time the process has used so far, on all its threads.
    [[nodiscard]] virtual sf::Time processorTime() = 0;
};

class SystemLoopHost final : public LoopHost {
public:
    bool pollEvent(sf::Window& window, sf::Event& event) override;
    void waitForInput(sf::Window& window, sf::Time timeout) override;
    sf::Time processorTime() override;
};
