/*
 * Drives the whole application frame by frame and checks what it shows and remembers. Every test
 * builds its own FrameHarness, which owns the app and stands in for its mouse, focus, events and
 * clipboard, so no state passes from one test to the next. A test sets the input first, then runs
 * the frame that is to see it, and afterwards reads the app's members or the pixels of a captured
 * frame. Where one test goes through several steps on the same harness, each step starts from what
 * the last one left, so their order matters.
 */
#include <gtest/gtest.h>

#include "auth/LoginRecordStore.h"
#include "support/TestSupport.h"

namespace {

// The pointer goes through the view's inverse transform, which is exact only to float rounding.
void expectNear(sf::Vector2f actual, sf::Vector2f expected) {
    // The pointer tests move by at least ten pixels on each axis between frames they compare, so
    // this tolerance absorbs rounding yet still catches a position that is one frame late.
    EXPECT_NEAR(actual.x, expected.x, 0.01f);
    EXPECT_NEAR(actual.y, expected.y, 0.01f);
}

// Builds only the notice of a resize, which changes no window by itself. Callers first call
// setSize on the real window and then pass this to a frame with the same numbers. sf::Event is a
// union, so the size fields mean something only with the Resized type set.
sf::Event resizedEvent(unsigned width, unsigned height) {
    sf::Event e{};
    e.type = sf::Event::Resized;
    e.size.width = width;
    e.size.height = height;
    return e;
}

TEST(AppShell, StartsWithTheWindowAndInitialState) {
    FrameHarness h;
    AppHarness& app = *h.app;
    EXPECT_TRUE(app.window.isOpen());
    // Later tests count from this size: the lower separator, for example, is expected at 815 - 120
    // = 695 before any resize.
    EXPECT_EQ(app.window.getSize(), sf::Vector2u(1480, 815));
    EXPECT_EQ(app.session.stage, VaultStage::setUp);
    EXPECT_EQ(app.session.autoLockMinutes, 5);
    EXPECT_EQ(app.clipboardEraseSeconds, 10);
    EXPECT_TRUE(app.guard.guardArmed);
    for (unsigned char byte : app.session.DocumentIv) EXPECT_EQ(byte, 0);
    // The editor font was loaded under its atlas name.
    ASSERT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 1);
    // ImGui builds this name from the font's file name and pixel size, so the one comparison pins
    // both. The ASSERT before it stops the test before an empty font list is indexed.
    EXPECT_STREQ(ImGui::GetIO().Fonts->Fonts[0]->GetDebugName(), "consolas.TTF, 25px");
}

TEST(AppShell, ToolBarPopUpsAndDialogsDrawWithTheOneSharedStyle) {
    FrameHarness h;
    const AppHarness& app = *h.app;
    const Style& style = app.style;
    // Needed beside the pointer checks below: texts sharing a font that failed to load would still
    // all point to the same object and pass.
    EXPECT_FALSE(style.font.getInfo().family.empty()) << "the shared font was not found";
    const struct {
        const char* what;
        const sf::Font* font;
    } texts[] = {
        {"tool tip", app.fileMenu.toolTip.getFont()},
        {"export title", app.exportPopup.exportTitle.getFont()},
        {"options title", app.optionsPopup.optionsTitle.getFont()},
        {"unsaved-changes question", app.unsavedDialog.question.getFont()},
        {"replace question", app.exportPopup.replaceDialog.question.getFont()},
    };
    // Addresses are compared, not contents, so a text using its own copy of the same font fails,
    // as does a text that was never given one.
    for (const auto& text : texts) EXPECT_EQ(text.font, &style.font) << text.what;
    // Every picture is loaded once, by the style, and every panel draws from that one texture:
    // one decoded copy held by the GL driver, however many panels show it.
    const Pictures& shared = style.pictures;
    // Each row pairs a sprite with the picture it must show. Several rows name the same picture on
    // purpose, such as the three buttons from three different panels, since sharing between panels
    // is what is being checked.
    const struct {
        const char* what;
        const sf::Texture* texture;
        Picture picture;
    } pictures[] = {
        {"create button", app.fileMenu.createButton.getTexture(), Picture::button},
        {"export button", app.exportPopup.exportButton.getTexture(), Picture::button},
        {"dialog button", app.unsavedDialog.buttons[0].getTexture(), Picture::button},
        {"New-File form", app.fileMenu.formBackground.getTexture(), Picture::dialog},
        {"dialog panel", app.unsavedDialog.background.getTexture(), Picture::dialog},
        {"New-File name field", app.fileMenu.nameField.getTexture(), Picture::nameField},
        {"tool bar icon", app.fileMenu.icons[FileMenu::lockIcon].getTexture(), Picture::toolbar},
        {"export close button", app.exportPopup.exportCloseButton.getTexture(), Picture::close},
        {"options close button", app.optionsPopup.optionsCloseButton.getTexture(), Picture::close},
        {"generator close button", app.generatorPanel.closeButton.getTexture(), Picture::close},
        {"donate close button", app.donatePanel.closeButton.getTexture(), Picture::close},
        {"editor exit button", app.editorPanel.exitButton.getTexture(), Picture::closeSmall},
        {"export check box", app.exportPopup.plainBox.getTexture(), Picture::checkBox},
        {"generator check box", app.generatorPanel.numbersBox.getTexture(), Picture::checkBox},
        {"options arrow", app.optionsPopup.lockMinus.getTexture(), Picture::arrows},
        {"generator arrow", app.generatorPanel.increaseArrow.getTexture(), Picture::arrows},
        {"options panel", app.optionsPopup.optionsPanels[2].getTexture(), Picture::optionsPanel},
        {"generator backdrop", app.generatorPanel.sizeBackdrop.getTexture(), Picture::optionsPanel},
        {"set-up card", app.setupScreen.sprites[SetupScreen::menuSprite].getTexture(), Picture::setupCard},
        {"set-up field", app.setupScreen.sprites[SetupScreen::passwordBox].getTexture(), Picture::fieldActive},
        {"set-up eye", app.setupScreen.sprites[SetupScreen::passwordEye].getTexture(), Picture::eye},
        {"unlock card", app.unlockScreen.menuSprite.getTexture(), Picture::unlockCard},
        {"unlock field", app.unlockScreen.fieldSprite.getTexture(), Picture::fieldIdle},
        {"drive icon", app.drivePanel->driveIcon.getTexture(), Picture::drive},
        {"drive highlight", app.drivePanel->highlight.getTexture(), Picture::driveHighlight},
        {"path field", app.searchBar.barSprite.getTexture(), Picture::searchIdle},
        {"generator entry", app.generatorPanel.entry.toolIcon.getTexture(), Picture::generatorTile},
        {"donate entry", app.donatePanel.entry.toolIcon.getTexture(), Picture::donateTile},
        {"tool highlight", app.donatePanel.entry.toolHighlight.getTexture(), Picture::toolHighlight},
        {"regenerate button", app.generatorPanel.regenerateButton.getTexture(), Picture::regenerate},
        {"copy button", app.generatorPanel.copyButton.getTexture(), Picture::copy},
        {"donate button", app.donatePanel.donateButton.getTexture(), Picture::donateButton},
    };
    for (const auto& picture : pictures) {
        EXPECT_EQ(picture.texture, &shared.texture(picture.picture)) << picture.what;
        // A texture that never loaded has size zero but still has an address, so the comparison
        // above cannot notice it.
        EXPECT_GT(shared.texture(picture.picture).getSize().x, 0u) << picture.what << ": the shared picture was not found";
    }
}

// The login record decides the first screen, whatever the stage file says, and that screen
// draws: no stage file leaves a window in which nothing does.
TEST(AppShell, TheLoginRecordDecidesTheFirstScreenAndItDraws) {
    // The record column alone settles the expected stage: the four rows with a record start
    // locked, the two without start at set-up. The stage file only affects whether a message is
    // printed. "Stage: 2" with a record starts locked in silence, while "Stage: 7" with the same
    // record starts locked and says so.
    const struct {
        const char* name;
        bool record;
        const char* stageFile;  // none when null
        VaultStage expected;
        bool said;  // a line on standard error says the files disagree
    } cases[] = {
        {"stage 7 with a record", true, "Stage: 7\n", VaultStage::locked, true},
        {"stage -1 with a record", true, "Stage: -1\n", VaultStage::locked, true},
        {"an older unlocked stage", true, "Stage: 2\n", VaultStage::locked, false},
        {"a record without a stage file", true, nullptr, VaultStage::locked, true},
        {"locked stage without a record", false, "Stage: 1\n", VaultStage::setUp, true},
        {"stage 7 without a record", false, "Stage: 7\n", VaultStage::setUp, true},
    };
    // Declared outside the loop so that it stays in force for every record written and every app
    // started below.
    LoginRecordStore::TestCostScope cheap;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made before the harness so that it catches what the app prints while starting, and made
        // anew for each case so that the count at the end covers this case alone.
        StreamCapture err(std::cerr);
        // Prepares the files under root that this case's app starts from. An ASSERT inside the
        // lambda returns from the lambda only, so it is the stage check after it that can end the
        // test.
        FrameHarness h([&c](const std::filesystem::path& root) {
            ScriptedRandom salt;
            if (c.record) {
                ASSERT_TRUE(LoginRecordStore::writeRecord("Sixteen-bytes-ok", salt));
            }
            // Removing first makes the null row truly a start without a stage file. Removing a
            // file that does not exist is no error here.
            std::filesystem::remove(root / "src/Saves/saveStage.txt");
            if (c.stageFile != nullptr) writeFile(root / "src/Saves/saveStage.txt", c.stageFile);
        });
        // Has to stop the test on failure, because the form sampled below is chosen by the
        // expected stage and would belong to a screen that is not showing.
        ASSERT_EQ(h.app->session.stage, c.expected);
        h.frames(2);
        const sf::Image shown = h.captureFrame();
        // The screen's form lies at the window's centre, where the clear colour would be alone.
        const sf::FloatRect form = c.expected == VaultStage::locked
                                       ? h.app->unlockScreen.menuSprite.getGlobalBounds()
                                       : h.app->setupScreen.sprites[SetupScreen::menuSprite].getGlobalBounds();
        // A sprite without a texture has empty bounds. The loops would then sample nothing, and
        // the later check would fail without telling why.
        ASSERT_GT(form.width, 0.f) << "textures missing";
        const sf::Color clear(49, 64, 70);
        std::size_t drawn = 0, looked = 0;
        // Samples a grid of points nine pixels apart. The bounds are in view coordinates and are
        // used directly as pixel coordinates, which works because the view maps one to one.
        // getPixel does not check its range, so the form must lie wholly inside the window.
        for (float y = form.top; y < form.top + form.height; y += 9.f) {
            for (float x = form.left; x < form.left + form.width; x += 9.f) {
                const sf::Color p = shown.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
                ++looked;
                // A difference in one channel is enough to count a point as drawn; alpha is left
                // out.
                if (p.r != clear.r || p.g != clear.g || p.b != clear.b) ++drawn;
            }
        }
        // More than half is required, not all, so parts of the form may match the clear colour.
        // The comparison is strict: of 5 points 3 must be drawn, and with no points at all it
        // fails.
        EXPECT_GT(drawn, looked / 2) << "the " << (c.expected == VaultStage::locked ? "unlock" : "set-up")
                                     << " screen is drawn";
        const char* outcome = c.expected == VaultStage::locked ? "starts locked" : "starts at set-up";
        // An exact count, so a message printed twice fails too, as does one printed when record
        // and stage file agree.
        EXPECT_EQ(countOf(err.text(), outcome), c.said ? 1u : 0u) << err.text();
    }
}

// The pointer-following tests below use literal points: any spot on the window does, since what
// they check is where the pointer's rectangles go, not what lies under them.
TEST(AppShell, PointerRectFollowsTheMouseAndClickMarkerTrailsByAFrame) {
    FrameHarness h;
    AppHarness& app = *h.app;
    h.moveTo({200.f, 300.f});
    expectNear(app.PointerRect.getPosition(), {200.f, 300.f});
    // Kept for the last check, which shows that the marker really left its starting place.
    const sf::Vector2f markerBefore = app.ClickMarker.getPosition();

    // Button down while moving: the marker takes the pointer's previous position.
    h.input.buttons.insert(sf::Mouse::Left);
    h.input.mouse = {250, 320};
    h.frames(1);
    expectNear(app.ClickMarker.getPosition(), {200.f, 300.f});
    // A second step shows that the lag is exactly one frame: the pointer is now at 260, 330 while
    // the marker has reached 250, 320.
    h.input.mouse = {260, 330};
    h.frames(1);
    expectNear(app.ClickMarker.getPosition(), {250.f, 320.f});

    // Released: the marker stays where it was in the last frame with the button down.
    h.input.buttons.clear();
    // Three frames are enough to expose a marker that still follows: it would be at 260, 330 after
    // the first and at 400, 400 after the second.
    h.input.mouse = {400, 400};
    h.frames(3);
    expectNear(app.ClickMarker.getPosition(), {250.f, 320.f});
    EXPECT_NE(markerBefore, app.ClickMarker.getPosition());
}

TEST(AppShell, PointerActivityIsAMoveEventOverTheFocusedWindow) {
    FrameHarness h;
    AppHarness& app = *h.app;
    // Gives the app a known resting place first, so that the pointer's arrival at 100, 100 is not
    // counted as movement in the first step.
    h.input.mouse = {100, 100};
    h.frames(1);
    // Each step: focus and pointer as the test sets them, the frame's own events, and whether the
    // frame saw the pointer move. Frames at rest in between see none.
    const struct {
        const char* label;
        bool focused;
        sf::Vector2i mouse;
        // Lets a step move the pointer within a frame. In "two moves in one frame" it goes from
        // 101 to 140 and back to 101, so comparing only where it stood before and after would miss
        // the movement.
        std::vector<sf::Event> events;
        bool moved;
    } steps[] = {
        {"at rest", true, {100, 100}, {}, false},
        {"a pixel's move", true, {101, 100}, {}, true},
        {"a move event to where it is", true, {101, 100}, {FrameHarness::mouseMoveEvent(101, 100)}, false},
        {"two moves in one frame", true, {101, 100}, {FrameHarness::mouseMoveEvent(140, 100), FrameHarness::mouseMoveEvent(101, 100)}, true},
        // The pointer moving over other programs' windows is nobody's activity in this one, and
        // getting focus back is no movement either.
        {"focus lost", false, {101, 100}, {}, false},
        {"moves elsewhere", false, {500, 500}, {}, false},
        {"more moves elsewhere", false, {600, 500}, {FrameHarness::mouseMoveEvent(550, 500)}, false},
        {"focus back where the pointer went", true, {640, 500}, {}, false},
        {"a move after that", true, {300, 300}, {}, true},
        {"left the window", true, pointerOutside, {}, false},
        {"back in", true, {310, 300}, {}, true},
    };
    // The steps run in order on one app, each starting where the previous one left the pointer.
    // "Focus back where the pointer went" relies on this: the pointer has gone from 600 to 640 in
    // the meantime, and that must not count.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        h.input.focused = step.focused;
        h.input.mouse = step.mouse;
        h.advance(sf::seconds(0.01f));
        h.frame(step.events);
        EXPECT_EQ(app.session.pointerMoved, step.moved);
        // The flag describes a single frame and must not stay set: after these resting frames it
        // has to be false even where the step itself set it.
        h.frames(3, sf::seconds(0.3f));
        EXPECT_FALSE(app.session.pointerMoved);
    }
}

TEST(AppShell, SeparatorsKeepTheirSizeOnANarrowWindow) {
    FrameHarness h;
    AppHarness& app = *h.app;
    h.frames(1);
    EXPECT_EQ(app.upperSeparator.getSize(), sf::Vector2f(280.f, 2.f));
    EXPECT_EQ(app.upperSeparator.getPosition(), sf::Vector2f(0.f, 363.f));
    EXPECT_EQ(app.lowerSeparator.getPosition(), sf::Vector2f(0.f, 815.f - 120.f));
    EXPECT_EQ(app.upperSeparator.getFillColor(), sf::Color(255, 255, 255, 150));

    // The window shrinks in both directions, yet the separators must stay 280 wide: their length
    // is fixed and not a share of the window.
    app.window.setSize({1000, 600});
    h.frame({resizedEvent(1000, 600)});
    EXPECT_EQ(app.window.getSize(), sf::Vector2u(1000, 600));
    // Below the layout's minimum height the layout keeps the minimum and the window scrolls.
    EXPECT_EQ(app.lowerSeparator.getPosition(), sf::Vector2f(0.f, WindowLayout::minimum.y - 120.f));
    EXPECT_EQ(app.lowerSeparator.getSize(), sf::Vector2f(280.f, 2.f));
    app.window.setSize({1000, 700});
    h.frame({resizedEvent(1000, 700)});
    // At this height the layout follows the window again: 700 - 120 = 580.
    EXPECT_EQ(app.lowerSeparator.getPosition(), sf::Vector2f(0.f, 580.f));
    EXPECT_EQ(app.lowerSeparator.getSize(), sf::Vector2f(280.f, 2.f));
}

TEST(AppShell, ResizeKeepsTheWindowAndTheViewFollowsTheNewSize) {
    FrameHarness h;
    AppHarness& app = *h.app;
    // Remembered to show that no resize replaces the window by a new one, which would have another
    // handle.
    const sf::WindowHandle handle = app.window.getSystemHandle();
    struct Case {
        unsigned width, height;
    };
    // The size it was created with (X reports that too), smaller, a maximised 1366x768 screen,
    // larger than at the start.
    for (const Case size : {Case{1480, 815}, Case{1200, 700}, Case{1366, 741}, Case{1920, 1050}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        app.window.setSize({size.width, size.height});
        h.frame({resizedEvent(size.width, size.height)});
        EXPECT_TRUE(app.window.isOpen());
        EXPECT_EQ(app.window.getSystemHandle(), handle);
        EXPECT_EQ(app.window.getSize(), sf::Vector2u(size.width, size.height));
        const sf::Vector2f extent(static_cast<float>(size.width), static_cast<float>(size.height));
        // SFML keeps the old view when a window changes size and stretches the picture to fit. A
        // view as large as the window, centred on its middle, keeps one unit equal to one pixel.
        EXPECT_EQ(app.window.getView().getSize(), extent);
        EXPECT_EQ(app.window.getView().getCenter(), extent / 2.f);
        // ImGui lays itself out from its own display size, which has to follow the window
        // separately from the view.
        EXPECT_EQ(ImGui::GetIO().DisplaySize.x, extent.x);
        EXPECT_EQ(ImGui::GetIO().DisplaySize.y, extent.y);
        // Pixels map one to one, up to the far corner.
        h.input.mouse = {static_cast<int>(size.width) - 10, static_cast<int>(size.height) - 5};
        // Near the far corner a view left at an old size shows its largest error. At 1480 by 815
        // the pointer is put at 1470, 810 and must be found there.
        h.frames(1);
        expectNear(app.PointerRect.getPosition(), extent - sf::Vector2f(10.f, 5.f));
        // The set-up screen lays itself out from the new size.
        const sf::Vector2f centre(static_cast<float>(size.width / 2), static_cast<float>(size.height / 2));
        // The centre is halved in whole numbers, so an odd height rounds down: 1480 by 815 gives
        // 740, 407, which puts the card at 220, 227. Halving as floats would give 407.5 and fail
        // this exact comparison.
        EXPECT_EQ(app.setupScreen.sprites[SetupScreen::menuSprite].getPosition(), centre - sf::Vector2f(520.f, 180.f));
    }
    // The user leaving the machine still wakes the one window's wait.
    EXPECT_EQ(h.sessionEvents.wakeTargets, std::vector<sf::WindowHandle>{handle});
}

TEST(AppShell, ClosedEventClosesTheWindowAfterTheFrame) {
    FrameHarness h;
    sf::Event closed{};
    closed.type = sf::Event::Closed;
    h.frame({closed});
    EXPECT_FALSE(h.app->window.isOpen());
}

TEST(AppShell, ClosingErasesTheVaultsCopyOnlyWhileTheClipboardStillHoldsIt) {
    const struct {
        const char* name;
        bool otherCopiedSince;
        std::string left;
    } cases[] = {
        {"the vault's copy", false, ""},
        {"another program copied since", true, "copied elsewhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameHarness h;
        ASSERT_TRUE(h.clipboard.setText("Generated#1"));
        // Writes the contents directly instead of through setText, as another program would, so
        // the app still has its own copy on record while the clipboard holds something else.
        if (c.otherCopiedSince) h.clipboard.contents = "copied elsewhere";
        sf::Event closed{};
        closed.type = sf::Event::Closed;
        h.frame({closed});
        h.app->shutdown();  // as the program does once its loop ends
        EXPECT_EQ(h.clipboard.contents, c.left);
        // Holds for both rows: the vault's own text goes without a clear call being made.
        EXPECT_EQ(h.clipboard.count("clear"), 0u) << "nothing else is emptied";
    }
}

TEST(AppShell, UnfocusedWindowShowsOnlyTheClearColour) {
    FrameHarness h;
    h.frames(2);
    const sf::Image focused = h.captureFrame();
    h.input.focused = false;
    // No frames are run after focus is lost, so the change has to show in the very next capture.
    const sf::Image unfocused = h.captureFrame();

    // Counts different colours on a grid seven pixels apart, about 24,800 points at the starting
    // size. Fine detail between the points can be missed, which is acceptable for telling a drawn
    // screen from a blank one.
    auto distinctColours = [](const sf::Image& image) {
        std::set<sf::Uint32> colours;
        for (unsigned y = 0; y < image.getSize().y; y += 7)
            for (unsigned x = 0; x < image.getSize().x; x += 7) colours.insert(image.getPixel(x, y).toInteger());
        return colours.size();
    };
    // Guards the next check: if the app drew nothing even with focus, a single colour without it
    // would prove nothing.
    EXPECT_GT(distinctColours(focused), 10u);
    EXPECT_EQ(distinctColours(unfocused), 1u);
    // With only one colour found in the samples, a point near the middle serves to identify it. It
    // must be the same clear colour that the first-screen test looks for.
    const sf::Color clear = unfocused.getPixel(700, 400);
    EXPECT_EQ(clear.r, 49);
    EXPECT_EQ(clear.g, 64);
    EXPECT_EQ(clear.b, 70);
}

}  // namespace
