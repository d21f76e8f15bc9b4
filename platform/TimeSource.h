#pragma once
#include <SFML/System/Clock.hpp>
#include <SFML/System/Time.hpp>

// Every clock of the program reads one time source, so tests can advance time by hand.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    [[nodiscard]] virtual sf::Time now() const = 0;
};

class SteadyTime final : public TimeSource {
public:
    sf::Time now() const override { return base.getElapsedTime(); }

private:
    sf::Clock base;
};

// Drop-in for sf::Clock that reads a TimeSource. Copyable; the source must outlive it.
class Clock {
public:
    explicit Clock(const TimeSource& source) : source(&source), start(source.now()) {}
    [[nodiscard]] sf::Time getElapsedTime() const { return source->now() - start; }
    sf::Time restart() {
        const sf::Time now = source->now();
        const sf::Time elapsed = now - start;
        start = now;
        return elapsed;
    }

private:
    const TimeSource* source;
    sf::Time start;
};
