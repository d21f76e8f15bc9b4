#include "app/FramePacing.h"

#include <algorithm>
#include <ctime>

#include <SFML/System/Sleep.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Window.hpp>

#include "platform/WindowWait.h"


sf::Time FramePacer::afterFrame(const FrameFacts& frame) {
    // One dear frame (a listing, a rescan) must not slow the idle rate for long.
    frameCost = started ? frameCost + (frame.cost - frameCost) / sf::Int64{4} : frame.cost;
    if (!started || frame.input || frame.animating) lastActive = frame.start;
    started = true;
    lastStart = frame.start;

    lowRate = frame.start - lastActive >= idleAfter;
    if (!lowRate) {
        // On a fixed grid, so the sleeps' overshoot does not add up; a frame that ran late
        // moves the grid instead of being followed by a burst.
        dueAt = std::max(dueAt + fullRate, frame.start);
        return dueAt;
    }
    const sf::Time least = frame.focused ? idleInterval : unfocusedInterval;
    const sf::Time byCost = sf::seconds(frameCost.asSeconds() / idleProcessorShare);
    dueAt = frame.start + std::max(least, std::min(byCost, longestIdleInterval));
    // A deadline at or before the frame's start was seen by the frame.
    if (frame.nextClockChange > frame.start) dueAt = std::min(dueAt, frame.nextClockChange);
    return dueAt;
}

sf::Time FramePacer::inputArrived(sf::Time now) {
    lastActive = now;
    lowRate = false;
    const sf::Time soonest = started ? std::max(now, lastStart + fullRate) : now;
    dueAt = std::min(dueAt, soonest);
    return dueAt;
}

bool SystemLoopHost::pollEvent(sf::Window& window, sf::Event& event) { return window.pollEvent(event); }

void SystemLoopHost::waitForInput(sf::Window& window, sf::Time timeout) {
    if (!waitForWindowInput(window, timeout)) sf::sleep(std::min(timeout, FramePacer::pollInterval));
}

sf::Time SystemLoopHost::processorTime() {
    const std::clock_t used = std::clock();
    if (used == static_cast<std::clock_t>(-1)) return sf::Time::Zero;
    return sf::microseconds(static_cast<sf::Int64>(static_cast<double>(used) * 1e6 / CLOCKS_PER_SEC));
}
