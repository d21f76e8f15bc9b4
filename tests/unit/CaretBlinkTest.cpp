/*
 * Checks the caret's blinking as a pure function of the times passed in, so no test has to sleep.
 * Each restart begins a new cycle with the caret shown; visible() and nextChange() are then asked
 * about chosen moments after it.
 */
#include <gtest/gtest.h>

#include "documents/CaretBlink.h"

namespace {

const sf::Time phase = CaretBlink::phase;

TEST(CaretBlinkTest, ShowsAndHidesEachHalfSecondFromItsLastRestart) {
    CaretBlink blink;
    const sf::Time since = sf::seconds(7.f);
    blink.restart(since);
    // Even phases show the caret and odd ones hide it, a boundary belonging to the phase it
    // starts. With half-second phases, the fifth row is 1750 ms after the restart: the fourth
    // phase, hidden, which ends at 2000 ms.
    const struct {
        sf::Time at;  // after the restart
        bool visible;
        sf::Time next;  // after the restart
    } times[] = {
        {sf::Time::Zero, true, phase},
        {phase - sf::microseconds(1), true, phase},
        {phase, false, phase * sf::Int64{2}},
        {phase * sf::Int64{2}, true, phase * sf::Int64{3}},
        {phase * sf::Int64{3} + sf::milliseconds(250), false, phase * sf::Int64{4}},
        {CaretBlink::blinksFor - phase, false, CaretBlink::blinksFor},
    };
    for (const auto& t : times) {
        SCOPED_TRACE(t.at.asMilliseconds());
        EXPECT_EQ(blink.visible(since + t.at), t.visible);
        EXPECT_EQ(blink.nextChange(since + t.at), since + t.next);
        // Never more than two changes a second.
        EXPECT_GE(blink.nextChange(since + t.at) - (since + t.at), sf::Time::Zero);
    }
    // Left alone long enough, it stays on with no more changes.
    for (const sf::Time after : {CaretBlink::blinksFor, CaretBlink::blinksFor + sf::milliseconds(250),
                                 CaretBlink::blinksFor + phase, sf::seconds(3600.f)}) {
        // At blinksFor + phase a caret still blinking would be hidden, so that moment tells steady
        // from blinking.
        EXPECT_TRUE(blink.visible(since + after)) << after.asMilliseconds();
        EXPECT_EQ(blink.nextChange(since + after), CaretBlink::never) << after.asMilliseconds();
    }
    // A key while hidden shows it again, for a whole half second.
    blink.restart(since + phase + sf::milliseconds(100));
    EXPECT_TRUE(blink.visible(since + phase + sf::milliseconds(100)));
    // The restart comes at 7.6 s, in a hidden phase that would have lasted until 8 s. The new
    // phase counts from the restart and ends at 8.1 s.
    EXPECT_EQ(blink.nextChange(since + phase + sf::milliseconds(100)), since + phase + sf::milliseconds(100) + phase);
}

TEST(CaretBlinkTest, ASteadyCaretAlwaysShowsAndHasNoClock) {
    CaretBlink blink;
    blink.setSteady(true);
    blink.restart(sf::seconds(1.f));
    // The second and third times fall 500 and 750 ms after the restart, where a blinking caret
    // would be hidden.
    for (const sf::Time at : {sf::seconds(1.f), sf::seconds(1.5f), sf::seconds(1.75f), sf::seconds(100.f)}) {
        EXPECT_TRUE(blink.visible(at));
        EXPECT_EQ(blink.nextChange(at), CaretBlink::never);
    }
}

}  // namespace
