#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "documents/ConfirmDialog.h"
#include "ui/Keystrokes.h"
#include "ui/Style.h"
#include "support/TestSupport.h"

namespace {

// The dialog on its own, in the harness's window, with the pointer and keys set by hand.
class ConfirmDialogTest : public ::testing::Test {
protected:
    // One frame of the dialog, open or shut by the caller's gate, after the window told the App
    // of the keys and focus set since the last; the frame's presses are then spent.
    int step(bool active = true) {
        for (const sf::Event& e : h.inputChanges()) h.app->handleEvent(e);
        const int chosen = dialog.update(h.app->frame(), h.app->keystrokes, active);
        h.app->keystrokes.clear();
        h.app->pointerButtons.frameDone();
        h.app->tracked.frameDone();
        return chosen;
    }
    void pointAt(const sf::Vector2f& point) { h.app->PointerRect.setPosition(point); }
    // A press or release where the pointer is, as the window reports it.
    void press(sf::Mouse::Button button, bool down) {
        if (down) h.app->pointerButtons.press(button, h.app->PointerRect.getPosition());
        else h.app->pointerButtons.release(button);
    }
    void hold(sf::Keyboard::Key key, bool down) {
        if (down) h.input.keys.insert(key); else h.input.keys.erase(key);
    }

    FrameHarness h;
    ConfirmDialog dialog{h.app->style};
};

bool inside(const sf::FloatRect& outer, const sf::FloatRect& inner) {
    // Touching edges count as inside: in an outer width of 100 from 0, an inner one from 60 may be
    // 40 wide but not 41.
    return inner.left >= outer.left && inner.top >= outer.top && inner.left + inner.width <= outer.left + outer.width &&
           inner.top + inner.height <= outer.top + outer.height;
}

TEST_F(ConfirmDialogTest, OneToThreeButtonsSitInsideTheFrameInOrder) {
    const std::vector<std::vector<sf::String>> rows = {
        {"OK"}, {"Replace", "Cancel"}, {"Save", "Discard", "Cancel"}};
    for (const auto& labels : rows) {
        SCOPED_TRACE(labels.size());
        dialog.open("\"a rather long document name.txt\" has unsaved changes", labels, 0, ConfirmDialog::noButton);
        ASSERT_TRUE(dialog.isOpen());
        EXPECT_EQ(step(), ConfirmDialog::noButton);
        ASSERT_EQ(dialog.buttonCount, static_cast<int>(labels.size()));
        // Where the delete dialog stands, in the window's middle.
        EXPECT_EQ(dialog.background.getPosition(), sf::Vector2f(740.f, 337.f));
        const sf::FloatRect frame = dialog.background.getGlobalBounds();
        EXPECT_TRUE(inside(frame, dialog.question.getGlobalBounds()));
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const sf::FloatRect button = dialog.buttons[i].getGlobalBounds();
            EXPECT_TRUE(inside(frame, button)) << i;
            EXPECT_TRUE(inside(button, dialog.labels[i].getGlobalBounds())) << i;
            EXPECT_EQ(dialog.labels[i].getString(), labels[i]);
            if (i > 0) {
                EXPECT_GT(button.left, dialog.buttons[i - 1].getGlobalBounds().left + button.width) << i;
            }
        }
        // Unused buttons stay off-screen.
        for (std::size_t i = labels.size(); i < ConfirmDialog::maxButtons; ++i) {
            EXPECT_GT(dialog.buttons[i].getPosition().x, 99999.f) << i;
        }
        dialog.close();
        EXPECT_GT(dialog.background.getPosition().x, 99999.f);
    }
    // Two buttons stand where the delete dialog's Delete and Keep do.
    dialog.open("Replace \"plan_Export.txt\"?", {"Replace", "Cancel"}, 0, 1);
    static_cast<void>(step());
    EXPECT_EQ(dialog.buttons[0].getPosition(), h.app->fileMenu.deleteButton.getPosition() -
                                                    h.app->fileMenu.deleteBackground.getPosition() +
                                                    dialog.background.getPosition());
    EXPECT_EQ(dialog.buttons[0].getTextureRect(), h.app->style.pictures.frame(Picture::button, SheetFrame::normal));
}

TEST_F(ConfirmDialogTest, AClickChoosesOncePerPressAndOnlyWhereItBegan) {
    dialog.open("Question?", {"Save", "Discard", "Cancel"}, 0, 2);
    pointAt({0.f, 0.f});
    EXPECT_EQ(step(), ConfirmDialog::noButton);
    const sf::Vector2f discard = FrameHarness::centreOf(dialog.buttons[1]);

    pointAt(discard);
    EXPECT_EQ(step(), ConfirmDialog::noButton);
    EXPECT_EQ(dialog.buttons[1].getTextureRect(), h.app->style.pictures.frame(Picture::button, SheetFrame::hover));
    press(sf::Mouse::Left, true);
    EXPECT_EQ(step(), 1);
    EXPECT_TRUE(dialog.isOpen()) << "the caller closes it";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(step(), ConfirmDialog::noButton) << "held";
    press(sf::Mouse::Left, false);
    EXPECT_EQ(step(), ConfirmDialog::noButton);

    // A press that began beside the buttons and slid onto one chooses nothing.
    pointAt({0.f, 0.f});
    press(sf::Mouse::Left, true);
    EXPECT_EQ(step(), ConfirmDialog::noButton);
    pointAt(discard);
    EXPECT_EQ(step(), ConfirmDialog::noButton);
    press(sf::Mouse::Left, false);
    static_cast<void>(step());

    // Nothing while the caller's gate is shut (locked, unfocused).
    press(sf::Mouse::Left, true);
    EXPECT_EQ(step(false), ConfirmDialog::noButton);
    EXPECT_EQ(step(), ConfirmDialog::noButton) << "the press began while shut";
    press(sf::Mouse::Left, false);

    // Nor while another window has the focus.
    h.input.focused = false;
    pointAt(discard);
    press(sf::Mouse::Left, true);
    EXPECT_EQ(step(), ConfirmDialog::noButton);
}

TEST_F(ConfirmDialogTest, EnterAndEscapePickTheirButtonsOncePerPress) {
    const struct {
        const char* label;
        int enter, escape;
        int byEnter, byEscape;
    } rows[] = {
        {"Enter first, Escape last", 0, 2, 0, 2},
        {"Escape in the middle", 0, 1, 0, 1},
        {"no keys", ConfirmDialog::noButton, ConfirmDialog::noButton, ConfirmDialog::noButton,
         ConfirmDialog::noButton},
        {"out of range is no key", 3, -7, ConfirmDialog::noButton, ConfirmDialog::noButton},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        dialog.open("Question?", {"Save", "Discard", "Cancel"}, row.enter, row.escape);
        for (const auto& [key, expected] : {std::pair{sf::Keyboard::Enter, row.byEnter},
                                            std::pair{sf::Keyboard::Escape, row.byEscape}}) {
            hold(key, true);
            EXPECT_EQ(step(), expected);
            EXPECT_EQ(step(), ConfirmDialog::noButton) << "held";
            hold(key, false);
            EXPECT_EQ(step(), ConfirmDialog::noButton);
        }
    }

    // Enter held from before the dialog opened (the key that asked for it) is no answer.
    dialog.close();
    hold(sf::Keyboard::Enter, true);
    EXPECT_EQ(step(), ConfirmDialog::noButton);
    dialog.open("Question?", {"Replace", "Cancel"}, 0, 1);
    EXPECT_EQ(step(), ConfirmDialog::noButton);
    hold(sf::Keyboard::Enter, false);
    static_cast<void>(step());
    hold(sf::Keyboard::Enter, true);
    EXPECT_EQ(step(), 0);
    hold(sf::Keyboard::Enter, false);
}

TEST_F(ConfirmDialogTest, TheTopmostDialogTakesItsKeysFromTheOnesUnderIt) {
    // The App asks from the topmost open dialog down: a key the top one uses, or maps to nothing,
    // is never an answer to the one under it.
    ConfirmDialog under{h.app->style};
    under.open("Under?", {"Yes", "No"}, 0, 1);
    const struct {
        const char* label;
        sf::Keyboard::Key key;
        int topEnter, topEscape;
        int topChoice;
    } rows[] = {
        {"Escape answers the top", sf::Keyboard::Escape, 0, 1, 1},
        {"Enter answers the top", sf::Keyboard::Enter, 0, 1, 0},
        {"Enter the top maps to nothing", sf::Keyboard::Enter, ConfirmDialog::noButton, 1, ConfirmDialog::noButton},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        dialog.open("Top?", {"Yes", "No"}, row.topEnter, row.topEscape);
        Keystrokes keys;
        keys.press(row.key, false, false, false);
        EXPECT_EQ(dialog.update(h.app->frame(), keys, true), row.topChoice);
        EXPECT_EQ(under.update(h.app->frame(), keys, true), ConfirmDialog::noButton);
        // Alone, the one under answers the same press.
        Keystrokes alone;
        alone.press(row.key, false, false, false);
        EXPECT_NE(under.update(h.app->frame(), alone, true), ConfirmDialog::noButton);
    }
}

// Pressed and let go of before a frame ran (two events the loop read at once): the frame after
// sees the press, once.
TEST_F(ConfirmDialogTest, AKeyTappedBetweenTwoFramesStillAnswersOnce) {
    dialog.open("Question?", {"Save", "Discard", "Cancel"}, 0, 2);
    static_cast<void>(step());
    for (const auto& [key, expected] : {std::pair{sf::Keyboard::Enter, 0}, std::pair{sf::Keyboard::Escape, 2}}) {
        h.app->handleEvent(FrameHarness::keyEvent(key, true));
        h.app->handleEvent(FrameHarness::keyEvent(key, false));
        EXPECT_EQ(step(), expected) << key;
        EXPECT_EQ(step(), ConfirmDialog::noButton) << key;
    }
}

TEST_F(ConfirmDialogTest, NoLabelsLeavesItClosed) {
    dialog.open("Question?", {}, 0, 0);
    EXPECT_FALSE(dialog.isOpen());
    hold(sf::Keyboard::Enter, true);
    EXPECT_EQ(step(), ConfirmDialog::noButton);
}

}  // namespace
