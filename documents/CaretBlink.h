#pragma once
// When the editor's caret shows: half a second on, half a second off (two changes a second at
// most), on afresh after every key, move and click so it never hides where the user looks, and
// steadily on once ten seconds passed without one: a vault left open with the editor in front
// draws nothing. Steady (an option): always on, and no clock for the frame loop to wake for. A
// pure decision on the times it is given.
#include <limits>

#include <SFML/System/Time.hpp>

class CaretBlink {
public:
    static inline const sf::Time phase = sf::milliseconds(500);
    // How long after a restart it blinks: a whole number of on and off phases, so it ends on.
    static inline const sf::Time blinksFor = sf::seconds(10.f);
    static inline const sf::Time never = sf::microseconds(std::numeric_limits<sf::Int64>::max());

    void setSteady(bool on) { steady = on; }
    [[nodiscard]] bool isSteady() const { return steady; }
    // A key, a move or a click at now: the caret shows from now.
    void restart(sf::Time now) { since = now; }
    [[nodiscard]] bool visible(sf::Time now) const {
        return steady || now >= since + blinksFor || phasesAt(now) % 2 == 0;
    }
    // The next moment after now the caret shows or hides; never when steady.
    [[nodiscard]] sf::Time nextChange(sf::Time now) const {
        if (steady || now >= since + blinksFor) return never;
        return since + phase * (phasesAt(now) + 1);
    }

private:
    [[nodiscard]] sf::Int64 phasesAt(sf::Time now) const {
        return now <= since ? 0 : (now - since).asMicroseconds() / phase.asMicroseconds();
    }
    sf::Time since;
    bool steady = false;
};
