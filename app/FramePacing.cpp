#include "app/FramePacing.h"

#include <algorithm>

#include <SFML/Window/Event.hpp>
#include <SFML/Window/Window.hpp>

#include "platform/WindowWait.h"

sf::Time FramePacer::afterFrame(const FrameFacts& frame) {
    started = true;
    lastStart = frame.start;
    fullRateNext = frame.settling || frame.held || frame.animating;
    if (fullRateNext) {
        // On a fixed grid, so the sleeps' overshoot does not add up; a frame a whole frame late
        // moves the grid instead of being followed by a burst.
        const bool onGrid = dueAt != never && frame.start < dueAt + fullRate;
        dueAt = (onGrid ? dueAt : frame.start) + fullRate;
        return dueAt;
    }
    // A deadline at or before the frame's start was seen by the frame.
    dueAt = frame.nextClockChange > frame.start ? frame.nextClockChange : never;
    return dueAt;
}

sf::Time FramePacer::arrived(sf::Time now) {
    const sf::Time soonest = started ? std::max(now, lastStart + fullRate) : now;
    dueAt = std::min(dueAt, soonest);
    return dueAt;
}

bool SystemLoopHost::pollEvent(sf::Window& window, sf::Event& event) { return window.pollEvent(event); }

LoopHost::Woken SystemLoopHost::waitForInput(sf::Window& window, sf::Time timeout) {
    return windowWait.wait(window, timeout) == WindowWait::Ended::redraw ? Woken::redraw : Woken::events;
}
