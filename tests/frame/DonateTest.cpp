/*
 * Checks the donate panel inside the running App: where its parts lie when open and closed, which
 * clicks open and close it, and how often its button asks for the donation page. Input is set on
 * the harness, a frame carries it to the panel, and the results are read from the panel's sprites,
 * from content.donateOpen and from the calls the harness's shell recorded. SetUp has to draw a
 * frame first, because the tool entry has no place to click until then. A closed panel is
 * recognised by its parts standing far outside the window.
 */
#include <gtest/gtest.h>

#include "Settings.h"
#include "support/TestSupport.h"
#include "support/UnlockedVaultTest.h"
#include "tools/DonatePanel.h"

namespace {

// At this step the longest hold below, 30 frames, lasts about 0.21 seconds.
const sf::Time frameStep = sf::seconds(1.f / 144.f);

class DonateTest : public UnlockedVaultTest {
protected:
    void SetUp() override {
        h.advance(sf::seconds(1.f));
        h.frame();  // the draw pass places the tool entry
        ASSERT_GT(panel().entry.toolHighlight.getGlobalBounds().width, 0.f) << "textures missing";
        ASSERT_GT(panel().heading.getGlobalBounds().width, 0.f) << "font missing";
    }

    DonatePanel& panel() { return h.app->donatePanel; }

    // Opens through a click on the tool entry and not by setting the flag, so the tests that call
    // it go through the opener's own conditions as well.
    void open() {
        h.clickAt(FrameHarness::centreOf(panel().entry.toolHighlight));
        ASSERT_TRUE(app().content.donateOpen);
    }

    // Button down over a point for n frames, then one frame released.
    void hold(sf::Vector2f point, int frames) {
        // The pointer arrives before the button goes down, so the press begins on the point
        // itself.
        h.moveTo(point);
        h.input.buttons.insert(sf::Mouse::Left);
        h.frames(frames, frameStep);
        h.input.buttons.erase(sf::Mouse::Left);
        // Without this released frame two holds in a row would look like one long press.
        h.frames(1, frameStep);
    }

    // The shell's record is not cleared between calls, so the count runs from the start of the
    // test. A wrong operation or address fails the test without ending the count.
    std::size_t pagesOpened() const {
        std::size_t n = 0;
        for (const auto& call : h.shell.calls) {
            EXPECT_EQ(call.operation, "openWebPage");
            EXPECT_EQ(call.name, Settings::donationPageAddress);
            ++n;
        }
        return n;
    }

    // The close button parks at x 999999 and the other parts at 9999999. Both are below 2^24, so a
    // float holds them exactly and equality can be asked for.
    void expectParked() {
        EXPECT_EQ(panel().closeButton.getPosition(), sf::Vector2f(999999.f, 999999.f));
        EXPECT_EQ(panel().heading.getPosition(), sf::Vector2f(9999999.f, 999999.f));
        EXPECT_EQ(panel().body.getPosition(), sf::Vector2f(9999999.f, 999999.f));
        EXPECT_EQ(panel().donateButton.getPosition(), sf::Vector2f(9999999.f, 999999.f));
    }
};

TEST_F(DonateTest, ToolEntrySitsBelowTheGeneratorsAndTheClosedPanelIsParked) {
    // The pixel positions in these tests are written for this window size.
    ASSERT_EQ(app().frame().windowSize(), sf::Vector2i(1480, 815));
    EXPECT_EQ(panel().entry.toolIcon.getPosition(), sf::Vector2f(5.f, 755.f));
    EXPECT_EQ(panel().entry.toolCaption.getPosition(), sf::Vector2f(70.f, 770.f));
    EXPECT_EQ(panel().entry.toolHighlight.getPosition(), sf::Vector2f(10.f, 757.f));
    EXPECT_EQ(panel().entry.toolCaption.getString().toAnsiString(), "Donate");
    EXPECT_FALSE(app().content.donateOpen);
    expectParked();
}

TEST_F(DonateTest, OpeningLaysThePanelOut) {
    open();

    EXPECT_EQ(panel().closeButton.getPosition(), sf::Vector2f(1430.f, 40.f));
    // 880 is halfway between 280, where the editor's window also begins, and the right edge at
    // 1480.
    EXPECT_EQ(panel().heading.getPosition(), sf::Vector2f(880.f, 150.f));
    EXPECT_EQ(panel().body.getPosition(), sf::Vector2f(880.f, 250.f));
    EXPECT_EQ(panel().donateButton.getPosition(), sf::Vector2f(760.f, 550.f));
    // The heading and body sit left of the content centre by 20 and 15 pixels.
    EXPECT_FLOAT_EQ(panel().heading.getOrigin().x, panel().heading.getLocalBounds().width / 2.f + 20.f);
    EXPECT_FLOAT_EQ(panel().body.getOrigin().x, panel().body.getLocalBounds().width / 2.f + 15.f);
    // Global bounds include the sprite's scale, so this is the width on screen, 208 pixels.
    EXPECT_FLOAT_EQ(panel().donateButton.getGlobalBounds().width, 520.f * 0.4f);
    EXPECT_EQ(panel().body.getString().toAnsiString().substr(0, 24), "-Thank you for consideri");
}

// Holds the button down for a single frame instead of using clickAt, so the closing frame can be
// looked at before the following one parks the parts.
TEST_F(DonateTest, CloseButtonClosesAndTheNextFrameParks) {
    open();
    const sf::Vector2f close = FrameHarness::centreOf(panel().closeButton);
    h.moveTo(close);
    h.input.buttons.insert(sf::Mouse::Left);
    h.frames(1);
    EXPECT_FALSE(app().content.donateOpen);
    // The closing frame still lays out as open.
    EXPECT_EQ(panel().donateButton.getPosition(), sf::Vector2f(760.f, 550.f));
    h.input.buttons.erase(sf::Mouse::Left);
    h.frames(1);
    expectParked();
}

TEST_F(DonateTest, OpeningTakesAPressAndNeedsTheUnlockedFocusedVault) {
    const sf::Vector2f entry = FrameHarness::centreOf(panel().entry.toolHighlight);
    open();
    // Closed and opened again at once: every press counts.
    h.clickAt(FrameHarness::centreOf(panel().closeButton));
    ASSERT_FALSE(app().content.donateOpen);
    h.clickAt(entry);
    EXPECT_TRUE(app().content.donateOpen);
    h.clickAt(FrameHarness::centreOf(panel().closeButton));
    ASSERT_FALSE(app().content.donateOpen);

    for (const ClosedGate& gate : closedGates) {
        SCOPED_TRACE(gate.label);
        // Stage and focus are both set for each gate, so nothing carries over from the row before.
        app().session.stage = gate.stage;
        h.input.focused = gate.focused;
        h.advance(sf::seconds(1.f));
        h.clickAt(entry);
        EXPECT_FALSE(app().content.donateOpen);
    }
}

TEST_F(DonateTest, DonateButtonOpensThePageOncePerPress) {
    open();
    const sf::Vector2f button = FrameHarness::centreOf(panel().donateButton);
    h.moveTo(button);
    EXPECT_EQ(panel().donateButton.getTextureRect(), h.app->style.pictures.frame(Picture::donateButton, SheetFrame::hover));
    EXPECT_EQ(pagesOpened(), 0u);

    // Presses of one, thirty and three frames each add exactly one page.
    hold(button, 1);
    EXPECT_EQ(pagesOpened(), 1u);
    hold(button, 30);
    EXPECT_EQ(pagesOpened(), 2u);
    hold(button, 3);
    EXPECT_EQ(pagesOpened(), 3u);

    // A press that began elsewhere does not open it when dragged onto the button.
    h.moveTo(h.pointOverNothing());
    h.input.buttons.insert(sf::Mouse::Left);
    h.frames(2);
    // The pointer is moved while the button is still down, so five frames pass over the donate
    // button without a new press beginning there.
    h.input.mouse = sf::Vector2i(static_cast<int>(button.x), static_cast<int>(button.y));
    h.frames(5);
    h.input.buttons.erase(sf::Mouse::Left);
    h.frames(1);
    EXPECT_EQ(pagesOpened(), 3u);

    h.moveTo(h.pointOverNothing());
    EXPECT_EQ(panel().donateButton.getTextureRect(), h.app->style.pictures.frame(Picture::donateButton, SheetFrame::normal));
}

TEST_F(DonateTest, NothingOpensWhileTheVaultIsLockedOrUnfocused) {
    open();
    const sf::Vector2f button = FrameHarness::centreOf(panel().donateButton);
    app().session.stage = VaultStage::locked;
    hold(button, 2);
    app().session.stage = VaultStage::unlocked;
    h.input.focused = false;
    hold(button, 2);
    EXPECT_EQ(pagesOpened(), 0u);
    h.input.focused = true;
    // The same hold works once the vault is unlocked and focused again, which shows that the zero
    // above came from the closed gates and not from a missed button.
    hold(button, 2);
    EXPECT_EQ(pagesOpened(), 1u);
}

}  // namespace
