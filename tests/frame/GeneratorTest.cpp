/*
 * Drives the password generator panel through hand-stepped frames, with the pointer, the clock,
 * the random numbers and the clipboard all set by the test. The fixture waits for a first frame
 * that places the tool entry, opens the panel by clicking that entry, then presses the panel's
 * sprites and reads the panel's fields, shown texts and recorded clipboard calls. Many effects
 * show one frame after their cause, so the number of frames run between a press and its check is
 * part of what is tested. Erase times are measured from the copy, and checks fall exactly on the
 * limit and one millisecond past it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <climits>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "support/UnlockedVaultTest.h"
#include "tools/GeneratorPanel.h"

namespace {

const sf::Time frameStep = sf::seconds(1.f / 144.f);
// Where a closed panel puts its items. The tests compare with exact equality, which works because
// 999999 is below 2^24 and a float holds it without rounding.
const sf::Vector2f parked(999999.f, 999999.f);
// The four classes in the order the generator indexes them: 26 + 26 + 10 + 13 = 75 characters. The
// order inside each string counts too, digits starting at 1 and ending at 0, because the index
// test compares whole passwords built from these strings.
const std::string lowercase = "abcdefghijklmnopqrstuvwxyz";
const std::string uppercase = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string digits = "1234567890";
const std::string symbols = "!@#$%^&*()_+~";

std::string text(const sf::Text& t) { return t.getString().toAnsiString(); }
// Returns a copy, so a password read before a press can still be compared after the panel has
// changed its own text.
std::string text(const SecretText& t) { return std::string(t.shown().view()); }

// Gives the generator tests a vault whose tool entry is already placed, and short helpers for
// pressing panel items. Positions are read from the sprites at the time of the call, so an item
// has to be laid out before it can be clicked.
class GeneratorTest : public UnlockedVaultTest {
protected:
    void SetUp() override {
        h.advance(sf::seconds(1.f));
        h.frame();  // the draw pass places the tool entry
        // A fatal failure here keeps the test body from running. Without textures or a font the
        // sizes would be zero, and every later click and layout check would fail for a reason hard
        // to recognise.
        ASSERT_GT(panel().entry.toolHighlight.getGlobalBounds().width, 0.f) << "textures missing";
        ASSERT_GT(panel().title.getLocalBounds().width, 0.f) << "font missing";
    }

    GeneratorPanel& panel() { return h.app->generatorPanel; }
    sf::Vector2f centre(const sf::Sprite& s) { return FrameHarness::centreOf(s); }

    // Expects a closed panel, which is why tests that loop over cases check generatorOpen first or
    // close the panel at the end of each case. A failed ASSERT returns from this helper only; the
    // calling test goes on.
    void open() {
        h.clickAt(centre(panel().entry.toolHighlight));
        ASSERT_TRUE(app().content.generatorOpen);
    }

    void click(const sf::Sprite& s) { h.clickAt(centre(s)); }

    // A press and its release over the item, both within one frame.
    void pressOnce(const sf::Sprite& s) {
        // The pointer goes first because both events below take their position from h.input.mouse.
        h.moveTo(centre(s));
        h.advance(sf::seconds(1.f / 144.f));
        // One frame sees the press and the release, so the clock stands at the moment of the press
        // when this returns. Effects that appear a frame later need another h.frames(1) from the
        // caller.
        h.frame({FrameHarness::buttonEvent(sf::Mouse::Left, true, h.input.mouse),
                 FrameHarness::buttonEvent(sf::Mouse::Left, false, h.input.mouse)});
    }

    // A fresh password from the next draws of the scripted numbers.
    std::string regenerateFromDraw(std::size_t draw) {
        // The press makes the panel drop its password and the following frame fills it again. The
        // draw counter is set between the two, so numbers drawn up to then cannot shift the
        // sequence the test expects.
        pressOnce(panel().regenerateButton);
        h.random.draws = draw;
        h.frames(1);
        return text(panel().passwordText);
    }
};

TEST_F(GeneratorTest, OpeningLaysThePanelOutAndTheClosingFrameParksIt) {
    // The positions below are absolute pixels and hold for this window size alone.
    ASSERT_EQ(app().frame().windowSize(), sf::Vector2i(1480, 815));
    EXPECT_EQ(panel().entry.toolIcon.getPosition(), sf::Vector2f(5.f, 705.f));
    EXPECT_EQ(panel().entry.toolCaption.getPosition(), sf::Vector2f(70.f, 720.f));
    EXPECT_EQ(panel().entry.toolHighlight.getPosition(), sf::Vector2f(10.f, 707.f));

    open();

    GeneratorPanel& p = panel();
    const struct {
        const char* name;
        // The common base lets texts, sprites and shapes share one table. The pointers refer to
        // the live panel, so the same rows are checked again after closing, then against the
        // parked position.
        const sf::Transformable* item;
        sf::Vector2f position;
    } layout[] = {
        {"title", &p.title, {880.f, 40.f}},
        {"regenerate", &p.regenerateButton, {835.f, 300.f}},
        {"copy", &p.copyButton, {925.f, 300.f}},
        {"close", &p.closeButton, {1430.f, 40.f}},
        {"size backdrop", &p.sizeBackdrop, {330.f, 400.f}},
        {"preferences backdrop", &p.preferencesBackdrop, {920.f, 400.f}},
        {"size heading", &p.sizeHeading, {360.f, 420.f}},
        {"size prompt", &p.sizePrompt, {360.f, 460.f}},
        {"size value", &p.sizeValue, {360.f, 490.f}},
        {"decrease", &p.decreaseArrow, {700.f, 458.f}},
        {"increase", &p.increaseArrow, {750.f, 458.f}},
        {"preferences heading", &p.preferencesHeading, {950.f, 420.f}},
        {"numbers label", &p.numbersLabel, {950.f, 450.f}},
        {"symbols label", &p.symbolsLabel, {950.f, 475.f}},
        {"uppercase label", &p.uppercaseLabel, {950.f, 500.f}},
        {"numbers box", &p.numbersBox, {1150.f, 450.f}},
        {"symbols box", &p.symbolsBox, {1150.f, 477.f}},
        {"uppercase box", &p.uppercaseBox, {1150.f, 504.f}},
        {"password", &p.passwordText, {880.f, 150.f}},
        {"background", &p.background, {280.f, 100.f}},
    };
    for (const auto& item : layout) EXPECT_EQ(item.item->getPosition(), item.position) << item.name;
    EXPECT_EQ(p.background.getSize(), sf::Vector2f(1200.f, 140.f));
    // An origin at half the width centres the text on x = 880, which is also the middle of the
    // background: 280 + 1200 / 2.
    EXPECT_FLOAT_EQ(p.title.getOrigin().x, p.title.getLocalBounds().width / 2.f);
    EXPECT_FLOAT_EQ(p.passwordText.getOrigin().x, p.passwordText.getLocalBounds().width / 2.f);
    // The round buttons are placed by their centres, on whole pixels.
    for (const sf::Sprite* button : {&p.regenerateButton, &p.copyButton}) {
        const sf::FloatRect bounds = button->getGlobalBounds();
        EXPECT_EQ(sf::Vector2f(bounds.left + bounds.width / 2.f, bounds.top + bounds.height / 2.f), button->getPosition());
        // A half-pixel edge would blur the picture. A button 65 pixels wide centred on 835, for
        // instance, would start at 802.5 and fail here.
        EXPECT_EQ(bounds.left, std::floor(bounds.left));
    }
    EXPECT_EQ(p.increaseArrow.getTextureRect(), h.app->style.pictures.frame(Picture::arrows, SheetFrame::plus));
    EXPECT_EQ(text(p.sizeValue), "32 letters");
    EXPECT_EQ(text(p.passwordText).size(), 32u);

    // Closing: the closing frame still runs as open, the next one parks everything.
    h.moveTo(centre(p.closeButton));
    // The button is held and released by hand, a frame at a time, so that the closing frame can be
    // looked at before the one that parks the items.
    h.input.buttons.insert(sf::Mouse::Left);
    h.frames(1);
    EXPECT_FALSE(app().content.generatorOpen);
    EXPECT_EQ(p.title.getPosition(), sf::Vector2f(880.f, 40.f));
    h.input.buttons.erase(sf::Mouse::Left);
    h.frames(1);
    for (const auto& item : layout) EXPECT_EQ(item.item->getPosition(), parked) << item.name;
}

TEST_F(GeneratorTest, OpeningTakesAPressAndNeedsTheUnlockedFocusedVault) {
    // Read once while the entry is in place. The later clicks go to this fixed point, wherever the
    // sprite has been moved by then.
    const sf::Vector2f entry = centre(panel().entry.toolHighlight);
    open();
    const std::string shown = text(panel().passwordText);
    h.clickAt(centre(panel().closeButton));
    ASSERT_FALSE(app().content.generatorOpen);
    h.clickAt(entry);
    EXPECT_TRUE(app().content.generatorOpen);
    EXPECT_EQ(text(panel().passwordText), shown) << "reopening shows the last password";
    // The gates must start from a closed panel, or generatorOpen would already be true and the
    // check below could not tell whether the click was ignored.
    h.clickAt(centre(panel().closeButton));

    for (const ClosedGate& gate : closedGates) {
        SCOPED_TRACE(gate.label);
        // Stage and focus are both written for every gate, so no row inherits a setting from the
        // one before.
        app().session.stage = gate.stage;
        h.input.focused = gate.focused;
        h.advance(sf::seconds(1.f));
        h.clickAt(entry);
        EXPECT_FALSE(app().content.generatorOpen);
    }
}

TEST_F(GeneratorTest, HeldArrowStepsOncePerPress) {
    const struct {
        const char* name;
        sf::Sprite GeneratorPanel::*arrow;
        int step;
    } arrows[] = {{"decrease", &GeneratorPanel::decreaseArrow, -1}, {"increase", &GeneratorPanel::increaseArrow, +1}};
    open();
    for (const auto& a : arrows) {
        SCOPED_TRACE(a.name);
        // Read again for each arrow, since the previous one leaves the size two steps away: the
        // decrease pass ends at 30, and the increase pass starts from there.
        const std::int32_t start = panel().passwordLength;
        h.advance(sf::seconds(1.f));
        h.moveTo(centre(panel().*a.arrow));
        // An arrow is opaque under the pointer and drops to an alpha of 200 once the pointer
        // leaves, which the end of the test checks.
        EXPECT_EQ((panel().*a.arrow).getColor().a, 255);
        h.input.buttons.insert(sf::Mouse::Left);
        // Held for 1.3 s: one step.
        std::vector<std::int32_t> seen;
        for (int i = 0; i < 13; ++i) {
            h.frames(1, sf::seconds(0.1f));
            seen.push_back(panel().passwordLength - start);
        }
        h.input.buttons.erase(sf::Mouse::Left);
        h.frames(1);  // the size value is rebuilt before the arrows act, so it shows a frame later
        const int s = a.step;
        // All 13 readings equal one step: the first held frame acts and the next twelve do
        // nothing. A repeat while held would show up as a larger difference in a later entry.
        EXPECT_EQ(seen, std::vector<std::int32_t>(13, s));
        click(panel().*a.arrow);
        EXPECT_EQ(panel().passwordLength - start, 2 * s) << "a second press";
        h.frames(1);
        EXPECT_EQ(text(panel().sizeValue), std::to_string(panel().passwordLength) + " letters");
    }
    h.moveTo(h.pointOverNothing());
    EXPECT_EQ(panel().decreaseArrow.getColor().a, 200);
    EXPECT_EQ(panel().increaseArrow.getColor().a, 200);
}

TEST_F(GeneratorTest, SizeStaysWithinZeroAndSixty) {
    open();
    const struct {
        const char* name;
        std::int32_t start;
        sf::Sprite GeneratorPanel::*arrow;
        std::int32_t bound;
    } cases[] = {{"lower bound", 1, &GeneratorPanel::decreaseArrow, 0},
                 {"upper bound", 59, &GeneratorPanel::increaseArrow, 60}};
    // Each case starts one step from its bound and clicks three times, so the first click reaches
    // the bound and the other two must leave it alone: 1, 0, 0, 0 and 59, 60, 60, 60.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        panel().passwordLength = c.start;
        for (int i = 0; i < 3; ++i) click(panel().*c.arrow);
        EXPECT_EQ(panel().passwordLength, c.bound);
        // No extra frame is needed for the late size text, because the size has already stood at
        // the bound since the first of the three clicks.
        EXPECT_EQ(text(panel().sizeValue), std::to_string(c.bound) + " letters");

        pressOnce(panel().regenerateButton);
        h.frames(1);
        EXPECT_EQ(text(panel().passwordText).size(), static_cast<std::size_t>(c.bound));

        pressOnce(panel().copyButton);
        // Guards the back() calls below, which are undefined on an empty list. At the lower bound
        // the password is empty, and the copy is still expected to reach the clipboard as a
        // setText with empty text.
        ASSERT_FALSE(h.clipboard.calls.empty());
        EXPECT_EQ(h.clipboard.calls.back().operation, "setText");
        EXPECT_EQ(h.clipboard.calls.back().text, text(panel().passwordText));
    }
}

TEST_F(GeneratorTest, HeldCheckBoxFlipsOncePerPress) {
    const struct {
        const char* name;
        sf::Sprite GeneratorPanel::*box;
        bool GeneratorPanel::*option;
    } boxes[] = {
        {"numbers", &GeneratorPanel::numbersBox, &GeneratorPanel::includeNumbers},
        {"symbols", &GeneratorPanel::symbolsBox, &GeneratorPanel::includeSymbols},
        {"uppercase", &GeneratorPanel::uppercaseBox, &GeneratorPanel::includeUppercase},
    };
    const sf::IntRect on = h.app->style.pictures.frame(Picture::checkBox, SheetFrame::ticked);
    const sf::IntRect off = h.app->style.pictures.frame(Picture::checkBox, SheetFrame::empty);
    open();
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.name);
        // Each box must still be on when its turn comes. As earlier boxes are left off, this also
        // shows that pressing one box did not change the options of those after it.
        ASSERT_TRUE(panel().*b.option);
        EXPECT_EQ((panel().*b.box).getTextureRect(), on);
        h.advance(sf::seconds(1.f));
        h.moveTo(centre(panel().*b.box));
        h.input.buttons.insert(sf::Mouse::Left);
        std::vector<bool> seen;
        std::vector<bool> offFrame;
        for (int i = 0; i < 5; ++i) {
            h.frames(1, sf::seconds(0.1f));
            seen.push_back(panel().*b.option);
            offFrame.push_back((panel().*b.box).getTextureRect() == off);
        }
        h.input.buttons.erase(sf::Mouse::Left);
        h.frames(1);
        // The option flips on the first held frame and then stays, and the picture follows within
        // that same frame. A flip on every frame would give an alternating row instead.
        EXPECT_EQ(seen, std::vector<bool>(5, false));
        EXPECT_EQ(offFrame, std::vector<bool>(5, true));
        click(panel().*b.box);
        EXPECT_TRUE(panel().*b.option) << "a second press";
        // Leave it off for the next box, and check the others were not touched.
        click(panel().*b.box);
        EXPECT_FALSE(panel().*b.option);
        EXPECT_EQ((panel().*b.box).getTextureRect(), off);
    }
}

TEST_F(GeneratorTest, ClassesFollowTheAlphabetIndex) {
    // Counting draws 0, 1, 2, ... walk the alphabet in order, so every class edge is crossed.
    const struct {
        bool numbers, symbols, upper;
        std::string expected;
    } cases[] = {
        {true, true, true, (lowercase + uppercase + digits + symbols).substr(0, 60)},
        {false, false, false, lowercase + lowercase + lowercase.substr(0, 8)},
        {true, false, false, lowercase + digits + lowercase.substr(0, 24)},
        {false, true, false, lowercase + symbols + lowercase.substr(0, 21)},
        {false, false, true, lowercase + uppercase + lowercase.substr(0, 8)},
        {true, true, false, lowercase + digits + symbols + lowercase.substr(0, 11)},
    };
    open();
    // Set directly, as are the options below, to skip sixty clicks. Neither changes a password
    // already shown, so each case asks for a new one.
    panel().passwordLength = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        panel().includeNumbers = c.numbers;
        panel().includeSymbols = c.symbols;
        panel().includeUppercase = c.upper;
        // With numbers alone, draws 0 to 25 give the letters, 26 to 51 fall on uppercase and are
        // passed over, 52 to 61 give the digits, 62 to 74 are passed over, and the walk starts
        // again at a: 26 + 10 + 24 = 60 characters.
        EXPECT_EQ(regenerateFromDraw(0), c.expected);
    }
    // The range stays at all 75 characters whatever the options say; an index from a class that is
    // off is drawn again rather than mapped onto another character. That keeps the allowed
    // characters equally likely as long as the draws are uniform.
    for (std::uint32_t bound : h.random.bounds) ASSERT_EQ(bound, 75u);
}

TEST_F(GeneratorTest, EveryPasswordKeepsToTheChosenClassesAndLength) {
    // A fixed seed gives the same numbers on every run, so a failure can be repeated.
    std::mt19937 numbers(20240611);
    for (int i = 0; i < 20000; ++i) h.random.script.push_back(numbers());
    open();
    h.moveTo(centre(panel().regenerateButton));
    for (int combination = 0; combination < 8; ++combination) {
        // The three low bits of the counter are the three options, so 0 to 7 covers every
        // combination: 5, for example, is numbers and uppercase without symbols, at a length of
        // 41.
        const bool withNumbers = combination & 1, withSymbols = combination & 2, withUpper = combination & 4;
        SCOPED_TRACE("numbers " + std::to_string(withNumbers) + ", symbols " + std::to_string(withSymbols) +
                     ", uppercase " + std::to_string(withUpper));
        panel().includeNumbers = withNumbers;
        panel().includeSymbols = withSymbols;
        panel().includeUppercase = withUpper;
        panel().passwordLength = 1 + combination * 8;  // 1 .. 57
        std::string allowed = lowercase;
        if (withNumbers) allowed += digits;
        if (withSymbols) allowed += symbols;
        if (withUpper) allowed += uppercase;

        // Every press of regenerate: the next frame shows a password generated after the clear.
        std::set<char> used;
        std::set<std::string> distinct;
        for (int i = 0; i < 200; ++i) {
            pressOnce(panel().regenerateButton);
            h.frames(1);
            const std::string shown = text(panel().passwordText);
            ASSERT_EQ(shown.size(), static_cast<std::size_t>(panel().passwordLength));
            // Finds the first character outside the allowed set; npos means there is none.
            ASSERT_EQ(shown.find_first_not_of(allowed), std::string::npos) << shown;
            used.insert(shown.begin(), shown.end());
            distinct.insert(shown);
        }
        // The length of 1 comes with lowercase only, so at most 26 different passwords exist
        // there. From length 9 up a repeat is very unlikely, and more than 190 different ones out
        // of 200 leaves ample room.
        if (panel().passwordLength > 1) {
            EXPECT_GT(distinct.size(), 190u);
        }
        // Every allowed class shows up somewhere in 200 passwords.
        for (const std::string* group : {&lowercase, &digits, &symbols, &uppercase}) {
            // The allowed string is built from whole classes that share no characters, so the
            // first character of a class stands for all of it.
            const bool groupAllowed = allowed.find((*group)[0]) != std::string::npos;
            const bool groupUsed =
                std::any_of(group->begin(), group->end(), [&](char ch) { return used.count(ch) != 0; });
            EXPECT_EQ(groupUsed, groupAllowed) << *group;
        }
    }
}

TEST_F(GeneratorTest, RaisingTheSizeExtendsTheShownPasswordAndLoweringKeepsIt) {
    open();
    const std::string first = text(panel().passwordText);
    ASSERT_EQ(first.size(), 32u);

    for (int i = 0; i < 3; ++i) click(panel().increaseArrow);
    const std::string grown = text(panel().passwordText);
    EXPECT_EQ(grown.size(), 35u);
    // Growing appends three characters and keeps the 32 already shown, instead of generating a new
    // password.
    EXPECT_EQ(grown.substr(0, 32), first);

    for (int i = 0; i < 5; ++i) click(panel().decreaseArrow);
    click(panel().symbolsBox);
    // 35 less five clicks. The shown password still has 35 characters and may hold symbols; size
    // and options take effect together at the next regenerate.
    EXPECT_EQ(panel().passwordLength, 30);
    EXPECT_EQ(text(panel().passwordText), grown) << "unchanged until the next regenerate";

    h.clickAt(centre(panel().regenerateButton));
    EXPECT_EQ(text(panel().passwordText).size(), 30u);
    EXPECT_EQ(text(panel().passwordText).find_first_of(symbols), std::string::npos);
}

TEST_F(GeneratorTest, CountdownShowsTheSecondsLeftAndThePendingCopyIsErasedJustAfter) {
    // The shorter time comes second on purpose: by then more than ten seconds have passed since
    // the first copy, so the open panel is already past the three-second limit when the next copy
    // is made.
    for (const std::int32_t seconds : {10, 3}) {
        SCOPED_TRACE(seconds);
        app().clipboardEraseSeconds = seconds;
        if (!app().content.generatorOpen) {
            h.advance(sf::seconds(1.f));
            open();
        }
        h.clipboard.calls.clear();
        h.clipboard.contents.clear();

        pressOnce(panel().copyButton);
        const sf::Time copied = h.time.current;
        // An open panel past the previous countdown empties the clipboard before the copy.
        const std::size_t clears = h.clipboard.count("clear");
        const std::string password = text(panel().passwordText);
        ASSERT_EQ(h.clipboard.count("setText"), 1u);
        EXPECT_EQ(h.clipboard.contents, password);
        EXPECT_TRUE(panel().copyPending);
        EXPECT_EQ(text(panel().countdownValue), std::to_string(seconds) + " sec");
        EXPECT_EQ(panel().countdownLabel.getPosition(), sf::Vector2f(860.f, 5.f));
        EXPECT_FLOAT_EQ(panel().countdownLabel.getOrigin().x, panel().countdownLabel.getLocalBounds().width / 2.f);
        EXPECT_FLOAT_EQ(panel().countdownValue.getPosition().x,
                        860.f + panel().countdownLabel.getLocalBounds().width / 2.f);

        const struct {
            sf::Time after;
            // Whole seconds left, with the fraction cut off. For 10 seconds, 9.75 left after a
            // quarter second shows 9, exactly 9 left also shows 9, 8.5 shows 8, and the last half
            // second shows 0.
            std::int32_t shown;
        } ticks[] = {{sf::milliseconds(250), seconds - 1},
                     {sf::seconds(1), seconds - 1},
                     {sf::milliseconds(1500), seconds - 2},
                     {sf::milliseconds(seconds * 1000 - 500), 0},
                     {sf::seconds(static_cast<float>(seconds)), 0}};
        for (const auto& t : ticks) {
            // Each time is set from the moment of the copy instead of being added up, so the last
            // row lands exactly on the limit, where the copy must still be there.
            h.time.current = copied + t.after;
            h.frame();
            EXPECT_EQ(text(panel().countdownValue), std::to_string(t.shown) + " sec") << t.after.asSeconds();
            EXPECT_TRUE(panel().copyPending);
        }
        EXPECT_EQ(h.clipboard.count("clear"), clears) << "not at exactly the set seconds";
        EXPECT_EQ(h.clipboard.contents, password);

        h.time.current = copied + sf::seconds(static_cast<float>(seconds)) + sf::milliseconds(1);
        h.frame();
        // One millisecond past the limit is enough: the erase needs more than the set seconds to
        // have passed, not just as many.
        EXPECT_EQ(h.clipboard.count("clear"), clears + 1);
        EXPECT_TRUE(h.clipboard.contents.empty());
        EXPECT_FALSE(panel().copyPending);
        // The pending mark falls in the erasing frame itself, but the countdown texts are checked
        // as parked only after one more frame.
        h.frames(1);
        EXPECT_EQ(panel().countdownLabel.getPosition(), parked);
        EXPECT_EQ(panel().countdownValue.getPosition(), parked);
    }
}

// Any number a preference file can hold counts down without overflow: the countdown is whole
// seconds left, cut toward zero; nothing above zero erases at once, zero and below do.
TEST_F(GeneratorTest, StoredEraseTimesAtTheEdgesOfAnIntCountDownExactly) {
    const struct {
        std::int32_t seconds;
        const char* shownAfterQuarterSecond;
        bool erasedThen;
    } rows[] = {
        {INT_MAX, "2147483646 sec", false},
        {1, "0 sec", false},
        {0, nullptr, true},
        {-1, nullptr, true},
        {INT_MIN, nullptr, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seconds);
        app().clipboardEraseSeconds = row.seconds;
        if (!app().content.generatorOpen) {
            h.advance(sf::seconds(1.f));
            open();
        }
        h.clipboard.contents.clear();
        pressOnce(panel().copyButton);
        // Rows of zero and below may lose the mark within the pressing frame, so a pending copy is
        // demanded only of the rows that must still be counting.
        ASSERT_TRUE(panel().copyPending || row.erasedThen);
        h.time.current = h.time.current + sf::milliseconds(250);
        h.frame();
        EXPECT_EQ(h.clipboard.contents.empty(), row.erasedThen);
        if (row.shownAfterQuarterSecond != nullptr) {
            EXPECT_EQ(text(panel().countdownValue), row.shownAfterQuarterSecond);
        }
        // Ends whatever countdown the row left running, so that the INT_MAX copy is not still
        // pending when the next row begins.
        app().clipboardEraseSeconds = 1;
        h.time.current = h.time.current + sf::seconds(2);
        h.frame();
    }
}

TEST_F(GeneratorTest, APendingCopyIsErasedOnceAfterThePanelCloses) {
    const struct {
        const char* name;
        VaultStage stageAfterClosing;
        bool focusedAfterClosing;
        bool clipboardAvailable;
    } cases[] = {
        {"panel closed", VaultStage::unlocked, true, true},
        {"vault locked and window unfocused meanwhile", VaultStage::locked, false, true},
        {"clipboard refuses both calls", VaultStage::unlocked, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app().session.stage = VaultStage::unlocked;
        h.input.focused = true;
        // A new recorder drops the calls and contents of the previous case; availability has to be
        // set again after it.
        h.clipboard = RecordingClipboard();
        h.clipboard.available = c.clipboardAvailable;
        h.advance(sf::seconds(1.f));
        open();
        pressOnce(panel().copyButton);
        const sf::Time copied = h.time.current;
        // Counted after the press, since an open panel that is past an earlier countdown also
        // clears the clipboard in the frames before the copy.
        const std::size_t clears = h.clipboard.count("clear");
        EXPECT_EQ(h.clipboard.count("setText"), 1u);
        EXPECT_TRUE(panel().copyPending) << "the countdown starts even if the copy was refused";
        h.clickAt(centre(panel().closeButton));
        ASSERT_FALSE(app().content.generatorOpen);
        app().session.stage = c.stageAfterClosing;
        h.input.focused = c.focusedAfterClosing;

        // Relies on the default erase time of ten seconds, as this test does not set one. Exactly
        // on the limit nothing is erased yet.
        h.time.current = copied + sf::seconds(10.f);
        h.frame();
        EXPECT_EQ(h.clipboard.count("clear"), clears);
        h.time.current += sf::milliseconds(1);
        h.frame();
        EXPECT_EQ(h.clipboard.count("clear"), clears + 1);
        // Holds for the refusing clipboard as well: with the panel closed, one attempt ends the
        // pending copy whether or not it succeeded, and the 30 frames below add no retry.
        EXPECT_FALSE(panel().copyPending);
        h.frames(30, sf::seconds(1.f));
        EXPECT_EQ(h.clipboard.count("clear"), clears + 1) << "once per copy while the panel is closed";
    }
}

TEST_F(GeneratorTest, AnOpenPanelEmptiesTheClipboardEveryFrameOnceTheTimeHasPassed) {
    app().clipboardEraseSeconds = 5;
    open();
    h.clipboard.calls.clear();
    h.frames(3);
    // Makes sure the quiet frames above really fell within the limit; otherwise the zero count
    // below would say nothing.
    ASSERT_LT(app().clipboardClock.getElapsedTime(), sf::seconds(5.f));
    EXPECT_EQ(h.clipboard.count("clear"), 0u);

    h.advance(sf::seconds(5.f));
    h.clipboard.contents = "copied in another program";
    h.frames(4);
    // One clear per frame, without any copy made from the panel: while it is open, only the time
    // on clipboardClock decides.
    EXPECT_EQ(h.clipboard.count("clear"), 4u);
    EXPECT_TRUE(h.clipboard.contents.empty());

    // Also without focus, and a refused erase is tried again on the next frame.
    h.input.focused = false;
    h.clipboard.available = false;
    h.frames(3);
    // The 4 from before and one for each of the 3 unfocused frames; refused calls are recorded
    // too.
    EXPECT_EQ(h.clipboard.count("clear"), 7u);
    h.input.focused = true;
    h.clipboard.available = true;

    h.clickAt(centre(panel().closeButton));
    ASSERT_FALSE(app().content.generatorOpen);
    // Taken after the closing click, because the panel is still open while that click is handled
    // and may clear the clipboard again.
    const std::size_t atClosing = h.clipboard.count("clear");
    h.frames(20, sf::seconds(1.f));
    EXPECT_EQ(h.clipboard.count("clear"), atClosing) << "a closed panel without a pending copy leaves it alone";
    EXPECT_EQ(h.clipboard.count("setText"), 0u);
}

}  // namespace
