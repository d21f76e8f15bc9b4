#include <gtest/gtest.h>

#include "auth/LoginRecordStore.h"
#include "auth/UnlockScreen.h"
#include "support/TestSupport.h"

namespace {

using Key = sf::Keyboard::Key;
const sf::Time frameStep = sf::seconds(1.f / 144.f);
const std::string storedPassword = "Stored-pass-1234";
const unsigned char zeroIv[16] = {};

std::size_t occurrences(const std::string& text, const std::string& word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
    return count;
}

// Starts locked, with a login record for storedPassword (or none).
class UnlockScreenTest : public ::testing::Test {
protected:
    explicit UnlockScreenTest(bool withRecord = true)
        : h([withRecord](const std::filesystem::path& root) {
              if (withRecord) {
                  ASSERT_TRUE(LoginRecordStore::writeRecord(1, storedPassword, zeroIv));
              } else {
                  writeFile(root / "src" / "Saves" / "saveStage.txt", "Stage: 1\n");
              }
          }) {}

    void SetUp() override {
        ASSERT_EQ(h.app->stage, 1);
        h.frame();  // lays the screen out
        ASSERT_GT(screen().fieldSprite.getGlobalBounds().width, 0.f) << "textures missing";
        ASSERT_GT(screen().advanceText.getGlobalBounds().width, 0.f) << "font missing";
    }

    UnlockScreen& screen() { return h.app->unlockScreen; }
    sf::Vector2f fieldCentre() { return FrameHarness::centreOf(screen().fieldSprite); }
    sf::Vector2f advanceCentre() { return FrameHarness::centreOf(screen().advanceText); }

    void enterPassword(const std::string& typed) {
        h.clickAt(fieldCentre());
        h.input.keys.insert(Key::BackSpace);
        h.type(std::string(screen().typedPassword.size(), 'x'));
        h.input.keys.erase(Key::BackSpace);
        h.type(typed);
    }

    // One frame with Enter held; the key is released afterwards without a frame.
    void holdEnterForOneFrame() {
        h.input.keys.insert(Key::Enter);
        h.advance(frameStep);
        h.frame({FrameHarness::keyEvent(Key::Enter)});
        h.input.keys.erase(Key::Enter);
    }

    void expectStillLocked() {
        EXPECT_EQ(h.app->stage, 1);
        EXPECT_TRUE(h.app->MasterKey.empty());
        EXPECT_FALSE(h.app->rescanRequested);
    }

    FrameHarness h;
};

class UnlockScreenWithoutRecordTest : public UnlockScreenTest {
protected:
    UnlockScreenWithoutRecordTest() : UnlockScreenTest(false) {}
};

TEST_F(UnlockScreenTest, RightPasswordUnlocksWithEnter) {
    enterPassword(storedPassword);
    h.advance(sf::seconds(120.f));
    ASSERT_GT(h.app->idleClock.getElapsedTime(), sf::seconds(100.f));
    holdEnterForOneFrame();

    EXPECT_EQ(h.app->stage, 2);
    EXPECT_EQ(h.app->MasterKey, storedPassword);
    EXPECT_TRUE(h.app->rescanRequested);
    EXPECT_LT(h.app->idleClock.getElapsedTime(), sf::seconds(1.f));
    EXPECT_EQ(screen().foundPassword, storedPassword);
    // The stage file is not touched by unlocking.
    EXPECT_EQ(readFile(h.sandbox.path() / "src" / "Saves" / "saveStage.txt"), "Stage: 1\n");
}

TEST_F(UnlockScreenTest, RightPasswordUnlocksWithAClickOnAdvance) {
    enterPassword(storedPassword);
    h.moveTo(advanceCentre());
    EXPECT_EQ(screen().advanceText.getString().toAnsiString(), "> Advance <");
    EXPECT_EQ(h.app->stage, 1);
    h.input.buttons.insert(sf::Mouse::Left);
    h.advance(frameStep);
    h.frame();
    // The marker reaches "Advance" in the frame the button goes down.
    EXPECT_EQ(h.app->stage, 2);
    EXPECT_EQ(h.app->MasterKey, storedPassword);
    EXPECT_TRUE(h.app->rescanRequested);
}

TEST_F(UnlockScreenTest, OtherPasswordsAreRejected) {
    const struct {
        const char* name;
        std::string typed;
        bool decrypts;  // same first eight bytes: the record opens, the comparison fails
    } cases[] = {
        {"empty", "", false},
        {"wrong", "Wrong-pass-12345", false},
        {"first eight bytes right, rest wrong", "Stored-pXXXXXXXX", true},
        {"right plus one more byte", storedPassword + "5", true},
        {"right but one byte short", storedPassword.substr(0, 15), true},
        {"with a space", "Stored-pass 1234", true},
    };
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen().foundPassword.clear();
        enterPassword(c.typed);
        EXPECT_EQ(screen().typedPassword, c.typed);
        holdEnterForOneFrame();
        expectStillLocked();
        EXPECT_EQ(screen().foundPassword, c.decrypts ? storedPassword : "");
    }
    EXPECT_EQ(out.text().find("Stored"), std::string::npos);
    EXPECT_EQ(err.text().find("Stored"), std::string::npos);
    EXPECT_EQ(err.text().find("Wrong"), std::string::npos);
}

TEST_F(UnlockScreenWithoutRecordTest, NothingUnlocksWithoutARecord) {
    StreamCapture err(std::cerr);
    for (const std::string typed : {"", "Stored-pass-1234"}) {
        enterPassword(typed);
        holdEnterForOneFrame();
        expectStillLocked();
    }
}

TEST_F(UnlockScreenTest, TheRecordIsCheckedOncePerPressOfAdvanceOrEnter) {
    enterPassword("Wrong-pass-12345");
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    const auto checks = [&] { return occurrences(err.text(), "StreamTransformationFilter"); };

    // A click on "Advance", and the marker resting there afterwards.
    h.clickAt(advanceCentre());
    h.frames(50);
    EXPECT_EQ(checks(), 1u) << err.text();
    // The button held down on it.
    err.clear();
    h.input.buttons.insert(sf::Mouse::Left);
    h.frames(50);
    h.input.buttons.erase(sf::Mouse::Left);
    h.frames(2);
    EXPECT_EQ(checks(), 1u);
    // Enter held down, with its key repeats.
    err.clear();
    h.input.keys.insert(Key::Enter);
    for (int i = 0; i < 20; ++i) {
        h.advance(frameStep);
        h.frame({FrameHarness::keyEvent(Key::Enter)});
    }
    h.input.keys.erase(Key::Enter);
    h.frames(2);
    EXPECT_EQ(checks(), 1u);
    expectStillLocked();

    // The marker left the field, so typing goes nowhere.
    h.type("abc");
    EXPECT_EQ(screen().typedPassword, "Wrong-pass-12345");
    EXPECT_EQ(out.text().find("Wrong"), std::string::npos);
    EXPECT_EQ(err.text().find("Wrong"), std::string::npos);
}

TEST_F(UnlockScreenTest, AMarkerLeftOnAdvanceChecksNothingAfterAnAutoLock) {
    enterPassword(storedPassword);
    h.clickAt(advanceCentre());
    ASSERT_EQ(h.app->stage, 2);
    h.app->autoLockMinutes = 1;
    h.frames(130, sf::seconds(0.5f));
    ASSERT_EQ(h.app->stage, 1);
    StreamCapture err(std::cerr);
    h.frames(100);
    EXPECT_EQ(occurrences(err.text(), "StreamTransformationFilter"), 0u) << err.text();
    EXPECT_EQ(h.app->stage, 1);
}

TEST_F(UnlockScreenTest, TypingNeedsTheFieldAndHeldKeysFilterIt) {
    h.type("abc");
    EXPECT_TRUE(screen().typedPassword.empty());
    EXPECT_TRUE(screen().typedText.getString().isEmpty());
    EXPECT_EQ(screen().fieldSprite.getTexture(), &screen().idleFieldTexture);

    h.clickAt(fieldCentre());
    EXPECT_TRUE(screen().fieldActive);
    EXPECT_EQ(screen().fieldSprite.getTexture(), &screen().activeFieldTexture);
    h.type("a b");
    EXPECT_EQ(screen().typedPassword, "a b");

    const struct {
        const char* name;
        std::vector<Key> held;
        std::string expected;
    } cases[] = {
        {"space is typed here", {Key::Space}, "a bx"},
        {"backspace removes the last byte", {Key::BackSpace}, "a b"},
        {"enter held drops", {Key::Enter}, "a b"},
        {"backspace with enter drops", {Key::BackSpace, Key::Enter}, "a b"},
    };
    StreamCapture err(std::cerr);  // Enter submits; the failed checks report there
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (Key k : c.held) h.input.keys.insert(k);
        h.type("x");
        for (Key k : c.held) h.input.keys.erase(k);
        EXPECT_EQ(screen().typedPassword, c.expected);
        EXPECT_EQ(screen().maskedPassword, std::string(c.expected.size(), '*'));
        EXPECT_EQ(screen().typedText.getString().toAnsiString(), std::string(c.expected.size(), '*') + "_");
    }

    h.input.keys.insert(Key::BackSpace);
    h.type("xxxxxx");
    h.input.keys.erase(Key::BackSpace);
    EXPECT_TRUE(screen().typedPassword.empty());
    EXPECT_EQ(screen().typedText.getString().toAnsiString(), "_");

    // A click elsewhere ends typing.
    h.clickAt({5.f, 5.f});
    EXPECT_FALSE(screen().fieldActive);
    h.type("q");
    EXPECT_TRUE(screen().typedPassword.empty());
    expectStillLocked();
}

}  // namespace
