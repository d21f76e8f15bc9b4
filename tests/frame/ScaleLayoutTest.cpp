// The window on every screen and scale: it fits the work area, nothing the user acts on overlaps
// another, and each is inside the layout and hit where it is drawn, scrolled into view when the
// window is below the layout's minimum size. Text is rasterised for the pixels it lands on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <SFML/Graphics/RenderTexture.hpp>

#include "support/TestSupport.h"
#include "ui/SharpText.h"

namespace {

struct Control {
    std::string name;
    sf::FloatRect box;
};

// What the user acts on, on the screen the stage shows (no pop-up open).
std::vector<Control> controlsOf(AppHarness& app, VaultStage stage) {
    std::vector<Control> controls;
    const auto add = [&](const std::string& name, const sf::FloatRect& box) { controls.push_back({name, box}); };
    switch (stage) {
        case VaultStage::setUp: {
            const auto& s = app.setupScreen.sprites;
            add("password field", s[SetupScreen::passwordBox].getGlobalBounds());
            add("confirmation field", s[SetupScreen::confirmationBox].getGlobalBounds());
            add("password eye", s[SetupScreen::passwordEye].getGlobalBounds());
            add("confirmation eye", s[SetupScreen::confirmationEye].getGlobalBounds());
            add("advance", app.setupScreen.texts[SetupScreen::advanceText].getGlobalBounds());
            break;
        }
        case VaultStage::locked:
            add("password field", app.unlockScreen.fieldSprite.getGlobalBounds());
            add("advance", app.unlockScreen.advanceText.getGlobalBounds());
            break;
        case VaultStage::unlocked:
            for (std::size_t i = 0; i < app.fileMenu.icons.size(); ++i) {
                add("tool bar icon " + std::to_string(i), app.fileMenu.icons[i].getGlobalBounds());
            }
            add("drive list", app.drivePanel->viewport.getGlobalBounds());
            add("file list", app.fileListPanel.viewport.getGlobalBounds());
            add("path field", app.searchBar.barSprite.getGlobalBounds());
            add("generator", app.generatorPanel.entry.toolHighlight.getGlobalBounds());
            add("donate", app.donatePanel.entry.toolHighlight.getGlobalBounds());
            break;
    }
    return controls;
}

std::string describe(const sf::FloatRect& b) {
    return std::to_string(b.left) + "," + std::to_string(b.top) + " " + std::to_string(b.width) + "x" +
           std::to_string(b.height);
}

sf::Vector2f centre(const sf::FloatRect& b) { return {b.left + b.width / 2.f, b.top + b.height / 2.f}; }

const VaultStage stages[] = {VaultStage::setUp, VaultStage::locked, VaultStage::unlocked};

}  // namespace

TEST(ScaleLayout, NothingOverlapsAndEveryControlIsReachableOnEveryScreenAndScale) {
    const struct {
        const char* label;
        sf::IntRect workArea;
        float scale;
        bool scrolls;  // the window is below the layout's minimum
    } cases[] = {
        {"full HD at 100%", {0, 0, 1920, 1080}, 1.f, false},
        {"1440p at 150%", {0, 0, 2560, 1400}, 1.5f, false},
        {"4K at 200%", {0, 0, 3840, 2120}, 2.f, false},
        {"1366x768 laptop", {0, 27, 1366, 741}, 1.f, false},
        {"1024x600 netbook: below the minimum", {0, 0, 1024, 600}, 1.f, true},
        {"the window at the layout's minimum", {0, 0, 956, 668}, 1.f, false},
        {"full HD at 200%: below the minimum", {0, 0, 1920, 1040}, 2.f, true},
        {"800x480: below the minimum", {0, 0, 800, 480}, 1.f, true},
    };
    for (const auto& c : cases) {
        for (const VaultStage stage : stages) {
            SCOPED_TRACE(std::string(c.label) + ", stage " + testing::PrintToString(stage));
            FrameHarness h(ScreenFacts{c.workArea, c.scale});
            AppHarness& app = *h.app;
            app.session.stage = stage;
            h.frames(3);

            const sf::Vector2u pixels = app.window.getSize();
            EXPECT_LE(pixels.x, static_cast<unsigned>(c.workArea.width));
            EXPECT_LE(pixels.y, static_cast<unsigned>(c.workArea.height));
            EXPECT_EQ(app.layout.scale(), c.scale);
            EXPECT_EQ(app.layout.scrollsX() || app.layout.scrollsY(), c.scrolls);
            const sf::Vector2i size = app.frame().windowSize();
            EXPECT_GE(static_cast<float>(size.x), WindowLayout::minimum.x);
            EXPECT_GE(static_cast<float>(size.y), WindowLayout::minimum.y);

            const std::vector<Control> controls = controlsOf(app, stage);
            const sf::FloatRect whole(0.f, 0.f, static_cast<float>(size.x), static_cast<float>(size.y));
            for (std::size_t i = 0; i < controls.size(); ++i) {
                const Control& a = controls[i];
                EXPECT_TRUE(a.box.width > 0.f && a.box.height > 0.f) << a.name;
                EXPECT_TRUE(whole.contains(a.box.left, a.box.top) &&
                            whole.contains(a.box.left + a.box.width - 1.f, a.box.top + a.box.height - 1.f))
                    << a.name << " at " << describe(a.box) << " outside the layout's " << size.x << "x" << size.y;
                for (std::size_t j = i + 1; j < controls.size(); ++j) {
                    EXPECT_FALSE(a.box.intersects(controls[j].box))
                        << a.name << " " << describe(a.box) << " overlaps " << controls[j].name << " "
                        << describe(controls[j].box);
                }
            }
            // Each is hit at the pixel it is drawn on, once the layout is scrolled to show it.
            for (const Control& control : controls) {
                const sf::Vector2f middle = centre(control.box);
                const sf::FloatRect shown = app.layout.shownArea();
                app.layout.scrollBy(middle - centre(shown));
                app.window.setView(app.layout.panelView());
                EXPECT_TRUE(app.layout.shownArea().contains(middle)) << control.name;
                const sf::Vector2i pixel = app.window.mapCoordsToPixel(middle);
                EXPECT_TRUE(pixel.x >= 0 && pixel.y >= 0 && pixel.x < static_cast<int>(pixels.x) &&
                            pixel.y < static_cast<int>(pixels.y))
                    << control.name << " drawn at pixel " << pixel.x << "," << pixel.y;
                h.input.mouse = pixel;
                h.frames(1);
                EXPECT_TRUE(hits(app.PointerRect.getGlobalBounds(), control.box))
                    << control.name << " not hit at its drawn place";
            }
        }
    }
}

TEST(ScaleLayout, BelowTheMinimumTheBarsScrollTheLayoutAndThePointerFollows) {
    using Axis = WindowLayout::Axis;
    FrameHarness h(ScreenFacts{{0, 0, 800, 480}, 1.f});
    AppHarness& app = *h.app;
    app.session.stage = VaultStage::unlocked;
    h.frames(2);
    ASSERT_TRUE(app.layout.scrollsX());
    ASSERT_TRUE(app.layout.scrollsY());
    const auto pixelAt = [](sf::Vector2f at) { return sf::Vector2i(static_cast<int>(at.x), static_cast<int>(at.y)); };

    // The wheel over the right bar scrolls down; a list under the pointer elsewhere keeps its wheel.
    const sf::Vector2i onRightBar = pixelAt(centre(app.layout.track(Axis::y)));
    h.frame({FrameHarness::wheelEvent(-1.f, onRightBar.x, onRightBar.y)});
    EXPECT_GT(app.layout.offset().y, 0.f);
    EXPECT_EQ(app.layout.offset().x, 0.f);
    const sf::Vector2f afterWheel = app.layout.offset();
    const sf::Vector2i onFileList = pixelAt(centre(app.fileListPanel.viewport.getGlobalBounds()) - afterWheel);
    h.frame({FrameHarness::wheelEvent(-1.f, onFileList.x, onFileList.y)});
    EXPECT_EQ(app.layout.offset(), afterWheel);

    // A horizontal wheel anywhere scrolls sideways.
    sf::Event sideways = FrameHarness::wheelEvent(-1.f, 100, 100);
    sideways.mouseWheelScroll.wheel = sf::Mouse::HorizontalWheel;
    h.frame({sideways});
    EXPECT_GT(app.layout.offset().x, 0.f);

    // The bottom thumb dragged to the far end shows the layout's right edge.
    const sf::FloatRect thumb = app.layout.thumb(Axis::x);
    const sf::Vector2i grab = pixelAt(centre(thumb));
    h.frame({FrameHarness::buttonEvent(sf::Mouse::Left, true, grab), FrameHarness::mouseMoveEvent(2000, grab.y),
             FrameHarness::buttonEvent(sf::Mouse::Left, false, {2000, grab.y})});
    EXPECT_FLOAT_EQ(app.layout.offset().x, app.layout.layoutSize().x - app.layout.shownArea().width);
    // Moves after the release drag nothing.
    const sf::Vector2f dragged = app.layout.offset();
    h.frame({FrameHarness::mouseMoveEvent(10, grab.y)});
    EXPECT_EQ(app.layout.offset(), dragged);
    EXPECT_TRUE(app.pointerButtons.thisFrame().empty()) << "the bar's press is no panel's";

    // A press on the track above the thumb moves up by a shown part.
    const float before = app.layout.offset().y;
    const sf::FloatRect rightTrack = app.layout.track(Axis::y);
    h.frame({FrameHarness::buttonEvent(sf::Mouse::Left, true, pixelAt({rightTrack.left + 2.f, rightTrack.top + 1.f})),
             FrameHarness::buttonEvent(sf::Mouse::Left, false, pixelAt({rightTrack.left + 2.f, rightTrack.top + 1.f}))});
    EXPECT_LT(app.layout.offset().y, before);

    // The pointer maps through the scrolled view: a pixel is the layout's point offset by the scroll.
    h.input.mouse = {200, 150};
    h.frames(1);
    const sf::Vector2f expected = sf::Vector2f(200.f, 150.f) + app.layout.offset();
    EXPECT_NEAR(app.PointerRect.getPosition().x, expected.x, 0.01f);
    EXPECT_NEAR(app.PointerRect.getPosition().y, expected.y, 0.01f);

    // Grown past the minimum, nothing scrolls and the view is one to one again.
    app.window.setSize({1480, 815});
    sf::Event resized{};
    resized.type = sf::Event::Resized;
    resized.size = {1480, 815};
    h.frame({resized});
    EXPECT_FALSE(app.layout.scrollsX() || app.layout.scrollsY());
    EXPECT_EQ(app.layout.offset(), sf::Vector2f(0.f, 0.f));
    EXPECT_EQ(app.window.getView().getSize(), sf::Vector2f(1480.f, 815.f));
}

TEST(ScaleLayout, ScaledTextIsRasterisedAtItsPixelSizeAndImGuiFontsAtTheScaledSize) {
    // Through a view magnifying 2x, the text draws exactly as the text at twice its size does
    // one to one: the same glyphs, not magnified ones.
    sf::Font font;
    ASSERT_TRUE(font.loadFromFile("src/Fonts/consolas.TTF"));
    sf::RenderTexture magnified, direct;
    ASSERT_TRUE(magnified.create(240, 80));
    ASSERT_TRUE(direct.create(240, 80));
    magnified.setView(sf::View(sf::FloatRect(0.f, 0.f, 120.f, 40.f)));
    sf::Text small("Hg 1l", font, 15);
    small.setPosition(4.f, 3.f);
    sf::Text large("Hg 1l", font, 30);
    large.setPosition(8.f, 6.f);
    EXPECT_FLOAT_EQ(viewScale(magnified), 2.f);
    EXPECT_FLOAT_EQ(viewScale(direct), 1.f);
    for (sf::RenderTexture* target : {&magnified, &direct}) target->clear(sf::Color::Black);
    drawSharp(magnified, small);
    drawSharp(direct, large);
    magnified.display();
    direct.display();
    const sf::Image a = magnified.getTexture().copyToImage(), b = direct.getTexture().copyToImage();
    int differing = 0, lit = 0;
    for (unsigned y = 0; y < a.getSize().y; ++y) {
        for (unsigned x = 0; x < a.getSize().x; ++x) {
            differing += a.getPixel(x, y) != b.getPixel(x, y);
            lit += b.getPixel(x, y).r > 128;
        }
    }
    EXPECT_GT(lit, 50) << "the text drew";
    EXPECT_EQ(differing, 0);

    // The editor's font is built at its size times the scale and ImGui draws it at 1/scale.
    FrameHarness h(ScreenFacts{{0, 0, 3840, 2120}, 2.f});
    h.frames(2);
    const ImGuiIO& io = ImGui::GetIO();
    EXPECT_FLOAT_EQ(io.DisplayFramebufferScale.x, 2.f);
    EXPECT_FLOAT_EQ(io.FontGlobalScale, 0.5f);
    EXPECT_EQ(io.DisplaySize.x, 1480.f);
    ASSERT_NE(h.app->editorFonts.font(), nullptr);
    EXPECT_FLOAT_EQ(h.app->editorFonts.font()->FontSize, 2.f * EditorFonts::basePixels * h.app->editorPanel.zoom);
    // The pictures come from the set drawn at twice the size, for the same screen's scale.
    EXPECT_EQ(h.app->style.pictures.setFactor(), 2);
    FrameHarness plain;
    EXPECT_EQ(plain.app->style.pictures.setFactor(), 1);
}

TEST(ScaleLayout, TheEditorDrawsInThePartOfTheLayoutScrolledIn) {
    FrameHarness h(ScreenFacts{{0, 0, 800, 480}, 1.f});
    AppHarness& app = *h.app;
    app.session.stage = VaultStage::unlocked;
    ASSERT_TRUE(app.document.editorBuffer.assign("note"));
    app.document.docTitle = "note.txt";
    app.content.open(ContentPanels::editor);
    h.frames(3);
    const sf::FloatRect area = EditorPanel::area(app.frame().windowSize(), app.editorPanel.zoom);
    // The editor's lower right corner lies beyond the window until the layout is scrolled there.
    const sf::Vector2f corner(area.left + area.width - 3.f, area.top + area.height - 3.f);
    ASSERT_FALSE(app.layout.shownArea().contains(corner));
    // The same spot of the editor's frame, seen unscrolled near its top-left corner, gives its colour.
    const sf::Vector2f nearStart(area.left + 3.f, area.top + area.height / 2.f);
    ASSERT_TRUE(app.layout.shownArea().contains(nearStart));
    const sf::Image unscrolled = h.captureFrame();
    const sf::Vector2i startPixel = app.window.mapCoordsToPixel(nearStart);
    const sf::Color editorColour = unscrolled.getPixel(startPixel.x, startPixel.y);

    app.layout.scrollBy({10000.f, 10000.f});
    app.window.setView(app.layout.panelView());
    const sf::Image scrolled = h.captureFrame();
    ASSERT_TRUE(app.layout.shownArea().contains(corner));
    const sf::Vector2i cornerPixel = app.window.mapCoordsToPixel(corner);
    const sf::Color seen = scrolled.getPixel(cornerPixel.x, cornerPixel.y);
    EXPECT_EQ(seen, editorColour) << "at " << cornerPixel.x << "," << cornerPixel.y << ": " << int(seen.r) << ","
                                  << int(seen.g) << "," << int(seen.b) << " instead of " << int(editorColour.r) << ","
                                  << int(editorColour.g) << "," << int(editorColour.b);
}
