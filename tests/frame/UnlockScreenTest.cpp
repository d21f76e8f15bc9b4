#include <gtest/gtest.h>


#include "auth/LoginRecordStore.h"
#include "crypto/DocumentCipher.h"
#include "auth/UnlockScreen.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace {

using Key = sf::Keyboard::Key;
const sf::Time frameStep = sf::seconds(1.f / 144.f);
// Sixteen bytes long. Its first eight, "Stored-p", matter on their own, because the old record
// form already opens for them.
const std::string storedPassword = "Stored-pass-1234";
const unsigned char zeroIv[16] = {};

// One such line appears per failed check, so counting it in the captured stderr gives the number
// of checks made.
const char* const failedCheck = "Login record: the typed password does not match";

enum class Record { current, legacy };

// Starts locked, with a login record for storedPassword in the given form.
class UnlockScreenTest : public ::testing::Test {
protected:
    explicit UnlockScreenTest(Record record = Record::current)
        : h([record](const std::filesystem::path& root) {
              if (record == Record::current) {
                  ScriptedRandom salt;
                  ASSERT_TRUE(LoginRecordStore::writeRecord(storedPassword, salt));
                  return;
              }
              writeFile(root / "src" / "Saves" / "saveStage.txt", "Stage: 1\n");
              writeFile(root / "src" / "Saves" / "loginInfo.txt", legacyRecord(storedPassword, zeroIv));
          }) {}

    void SetUp() override {
        ASSERT_EQ(h.app->session.stage, VaultStage::locked);
        h.frame();  // lays the screen out
        ASSERT_GT(screen().fieldSprite.getGlobalBounds().width, 0.f) << "textures missing";
        ASSERT_GT(screen().advanceText.getGlobalBounds().width, 0.f) << "font missing";
    }

    UnlockScreen& screen() { return h.app->unlockScreen; }
    sf::Vector2f fieldCentre() { return FrameHarness::centreOf(screen().fieldSprite); }
    sf::Vector2f advanceCentre() { return FrameHarness::centreOf(screen().advanceText); }

    // Replaces what the field holds. While Backspace is held, each typed character removes one
    // byte, so as many are sent as the password is long: 16 for "Wrong-pass-12345", none for an
    // empty field. The click comes first because typing needs the active field.
    void enterPassword(const std::string& typed) {
        h.clickAt(fieldCentre());
        h.input.keys.insert(Key::BackSpace);
        h.type(std::string(screen().typedPassword.size(), 'x'));
        h.input.keys.erase(Key::BackSpace);
        h.type(typed);
    }

    // One frame with Enter held; the key is released afterwards, and the next frame takes the
    // check's answer.
    void holdEnterForOneFrame() {
        h.input.keys.insert(Key::Enter);
        h.advance(frameStep);
        h.frame({FrameHarness::keyEvent(Key::Enter)});
        h.input.keys.erase(Key::Enter);
        h.advance(frameStep);
        h.frame();
    }

    void expectStillLocked() {
        EXPECT_EQ(h.app->session.stage, VaultStage::locked);
        EXPECT_TRUE(h.app->session.MasterKey.empty());
        EXPECT_EQ(h.drives.scans, 1) << "only the start-up scan";
    }

    std::filesystem::path recordFile() const { return h.sandbox.path() / "src" / "Saves" / "loginInfo.txt"; }

    LoginRecordStore::TestCostScope cheap;  // before h: the record is written while h is built
    FrameHarness h;
};

// The record went missing after the vault started locked.
class UnlockScreenWithoutRecordTest : public UnlockScreenTest {
protected:
    UnlockScreenWithoutRecordTest() { std::filesystem::remove(recordFile()); }
};

class UnlockScreenOldRecordTest : public UnlockScreenTest {
protected:
    UnlockScreenOldRecordTest() : UnlockScreenTest(Record::legacy) {}
};

TEST_F(UnlockScreenTest, RightPasswordUnlocksWithEnter) {
    const std::string record = readFile(recordFile());
    enterPassword(storedPassword);
    h.advance(sf::seconds(120.f));
    ASSERT_GT(h.app->session.idleClock.getElapsedTime(), sf::seconds(100.f));
    const int scansBefore = h.drives.scans;
    holdEnterForOneFrame();

    EXPECT_EQ(h.app->session.stage, VaultStage::unlocked);
    EXPECT_EQ(h.app->session.MasterKey, storedPassword);
    // The drives are read again by the end of the unlocking frame, not at the next window event.
    EXPECT_EQ(h.drives.scans, scansBefore + 1);
    EXPECT_LT(h.app->session.idleClock.getElapsedTime(), sf::seconds(1.f));
    // The key lives in the session alone: the field is wiped.
    EXPECT_TRUE(screen().typedPassword.empty());
    EXPECT_EQ(h.app->session.sealKey.size(), 32u);
    // Neither file is touched by unlocking: the record is already in the new form.
    EXPECT_EQ(readFile(h.sandbox.path() / "src" / "Saves" / "saveStage.txt"), "Stage: 1\n");
    EXPECT_EQ(readFile(recordFile()), record);
}

TEST_F(UnlockScreenTest, RightPasswordUnlocksWithAClickOnAdvance) {
    enterPassword(storedPassword);
    h.moveTo(advanceCentre());
    EXPECT_EQ(screen().advanceText.getString().toAnsiString(), "> Advance <");
    EXPECT_EQ(h.app->session.stage, VaultStage::locked);
    h.input.buttons.insert(sf::Mouse::Left);
    h.advance(frameStep);
    const int scansBefore = h.drives.scans;
    h.frame();
    // The marker reaches "Advance" in the frame the button goes down; that frame starts the
    // check, and the next one takes its answer and reads the drives again, with no event after it.
    EXPECT_TRUE(screen().checking());
    h.advance(frameStep);
    h.frame();
    EXPECT_EQ(h.app->session.stage, VaultStage::unlocked);
    EXPECT_EQ(h.app->session.MasterKey, storedPassword);
    EXPECT_EQ(h.drives.scans, scansBefore + 1);
}

TEST_F(UnlockScreenTest, OtherPasswordsAreRejected) {
    // Whatever part of it is right, only the whole password checks.
    const struct {
        const char* name;
        std::string typed;
    } cases[] = {
        {"empty", ""},
        {"wrong", "Wrong-pass-12345"},
        {"first eight bytes right, rest wrong", "Stored-pXXXXXXXX"},
        {"right plus one more byte", storedPassword + "5"},
        {"right but one byte short", storedPassword.substr(0, 15)},
        {"with a space", "Stored-pass 1234"},
    };
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    const std::string wrongLine = UnlockScreen::wrongPasswordLine;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enterPassword(c.typed);
        EXPECT_EQ(screen().typedPassword, c.typed);
        holdEnterForOneFrame();
        expectStillLocked();
        // The screen says so, under the field, until the field changes.
        EXPECT_EQ(screen().wrongPassword.getString().toAnsiString(), wrongLine);
        const sf::FloatRect field = screen().fieldSprite.getGlobalBounds();
        EXPECT_GE(screen().wrongPassword.getGlobalBounds().top, field.top + field.height);
        h.type("x");
        EXPECT_TRUE(screen().wrongPassword.getString().isEmpty());
    }
    // The right one unlocks, and nothing of the line is left for the next lock.
    enterPassword("wrong-password-1");
    holdEnterForOneFrame();
    ASSERT_FALSE(screen().wrongPassword.getString().isEmpty());
    enterPassword(storedPassword);
    holdEnterForOneFrame();
    EXPECT_EQ(h.app->session.stage, VaultStage::unlocked);
    EXPECT_TRUE(screen().wrongPassword.getString().isEmpty());
    EXPECT_EQ(countOf(err.text(), failedCheck), std::size(cases) + 1) << err.text();
    EXPECT_EQ(out.text().find("Stored"), std::string::npos);
    EXPECT_EQ(err.text().find("Stored"), std::string::npos);
    EXPECT_EQ(err.text().find("Wrong"), std::string::npos);
}

TEST_F(UnlockScreenWithoutRecordTest, NothingUnlocksWithoutARecord) {
    StreamCapture err(std::cerr);
    // The empty password matters most here: with no record there is no found password, and
    // comparing two empty strings would give a match.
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
    const auto checks = [&] { return countOf(err.text(), failedCheck); };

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

    // The marker left the field, which still takes the keys.
    h.type("abc");
    EXPECT_EQ(screen().typedPassword, "Wrong-pass-12345abc");
    EXPECT_EQ(out.text().find("Wrong"), std::string::npos);
    EXPECT_EQ(err.text().find("Wrong"), std::string::npos);
}

TEST_F(UnlockScreenTest, AMarkerLeftOnAdvanceChecksNothingAfterAnAutoLock) {
    enterPassword(storedPassword);
    h.clickAt(advanceCentre());
    ASSERT_EQ(h.app->session.stage, VaultStage::unlocked);
    h.app->session.autoLockMinutes = 1;
    h.frames(130, sf::seconds(0.5f));
    ASSERT_EQ(h.app->session.stage, VaultStage::locked);
    StreamCapture err(std::cerr);
    h.frames(100);
    EXPECT_EQ(countOf(err.text(), failedCheck), 0u) << err.text();
    EXPECT_EQ(h.app->session.stage, VaultStage::locked);
}

TEST_F(UnlockScreenOldRecordTest, OldRecordUnlocksAndIsRewrittenInTheNewFormAtTheFirstUnlock) {
    const std::string old = readFile(recordFile());
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    // The old form still opens for the first eight bytes; the comparison rejects, nothing is rewritten.
    enterPassword("Stored-pXXXXXXXX");
    holdEnterForOneFrame();
    expectStillLocked();
    EXPECT_EQ(readFile(recordFile()), old);

    enterPassword(storedPassword);
    holdEnterForOneFrame();
    EXPECT_EQ(h.app->session.stage, VaultStage::unlocked);
    EXPECT_EQ(h.app->session.MasterKey, storedPassword);
    const std::string rewritten = readFile(recordFile());
    EXPECT_EQ(rewritten.rfind("LV2 N=1024 r=8 p=1 salt=", 0), 0u) << rewritten;
    EXPECT_EQ(readFile(h.sandbox.path() / "src" / "Saves" / "saveStage.txt"), "Stage: 1\n");
    SecretBytes found;
    EXPECT_TRUE(LoginRecordStore::checkPassword(storedPassword, found, zeroIv));
    found.clear();
    EXPECT_FALSE(LoginRecordStore::checkPassword("Stored-pXXXXXXXX", found, zeroIv));

    EXPECT_EQ(out.text().find("Stored"), std::string::npos);
    EXPECT_EQ(err.text().find("Stored"), std::string::npos);
}

TEST_F(UnlockScreenOldRecordTest, FailedRewriteStillUnlocksAndKeepsTheOldRecord) {
    const std::string old = readFile(recordFile());
    enterPassword(storedPassword);
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    {
        FileSizeLimit limit(16);
        holdEnterForOneFrame();
    }
    EXPECT_EQ(h.app->session.stage, VaultStage::unlocked);
    EXPECT_EQ(h.app->session.MasterKey, storedPassword);
    EXPECT_NE(err.text().find("Error writing src/Saves/loginInfo.txt"), std::string::npos) << err.text();
    EXPECT_EQ(readFile(recordFile()), old);
    EXPECT_EQ(out.text().find("Stored"), std::string::npos);
    EXPECT_EQ(err.text().find("Stored"), std::string::npos);
}

TEST_F(UnlockScreenTest, TypingGoesToTheFieldWithoutAClickAndHeldKeysFilterIt) {
    // The only field takes the keys from the start: a keyboard user needs no pointer here.
    EXPECT_EQ(screen().fieldSprite.getTexture(), &h.app->style.pictures.texture(Picture::fieldActive));
    h.type("abc");
    EXPECT_EQ(screen().typedPassword, "abc");
    EXPECT_EQ(screen().typedText.getString().toAnsiString(), "***_");
    h.input.keys.insert(Key::BackSpace);
    h.type("xxx");
    h.input.keys.erase(Key::BackSpace);

    h.clickAt(fieldCentre());
    EXPECT_TRUE(screen().fieldActive);
    EXPECT_EQ(screen().fieldSprite.getTexture(), &h.app->style.pictures.texture(Picture::fieldActive));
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

    // A click elsewhere keeps the field.
    h.clickAt(h.pointOverNothing());
    EXPECT_TRUE(screen().fieldActive);
    h.type("q");
    EXPECT_EQ(screen().typedPassword, "q");
    expectStillLocked();
}

}  // namespace

namespace {

// The check runs on a helper the test holds: frames go on meanwhile, showing "Checking...", and
// keys typed meanwhile stay in the field. What unlocks is the password that was checked.
TEST_F(UnlockScreenTest, TheCheckRunsBesideTheFramesAndTheFieldStaysOpen) {
    GatedThreads gated;
    h.app->services.threads = &gated;
    enterPassword(storedPassword);
    holdEnterForOneFrame();
    ASSERT_EQ(gated.started, 1);
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(screen().checking());
        h.advance(frameStep);
        h.frame();
        EXPECT_EQ(screen().advanceText.getString().toAnsiString(), "Checking...");
    }
    h.type("more");
    EXPECT_EQ(screen().typedPassword, storedPassword + "more");
    expectStillLocked();

    gated.open();
    ASSERT_TRUE(screen().settleCheck(std::chrono::seconds(20)));
    h.frame();
    EXPECT_EQ(h.app->session.stage, VaultStage::unlocked);
    EXPECT_EQ(h.app->session.MasterKey, storedPassword);
    EXPECT_TRUE(screen().typedPassword.empty());
    EXPECT_FALSE(screen().checking());
}

// Enter during a check that then fails checks the field as it stands by then.
TEST_F(UnlockScreenTest, AnEnterDuringAFailingCheckChecksTheFieldAgain) {
    GatedThreads gated;
    h.app->services.threads = &gated;
    StreamCapture err(std::cerr);
    enterPassword(storedPassword.substr(0, 15));
    holdEnterForOneFrame();
    h.type(storedPassword.substr(15));
    holdEnterForOneFrame();
    EXPECT_EQ(gated.started, 1) << "one check at a time";
    gated.open();
    // The first check's refusal starts the second; its answer unlocks (and the unlocking frame's
    // drive rescan starts threads of its own).
    ASSERT_TRUE(screen().settleCheck(std::chrono::seconds(20)));
    h.frame();
    EXPECT_EQ(gated.started, 2);
    ASSERT_TRUE(screen().settleCheck(std::chrono::seconds(20)));
    h.frame();
    EXPECT_EQ(h.app->session.stage, VaultStage::unlocked);
    EXPECT_EQ(h.app->session.MasterKey, storedPassword);
    EXPECT_EQ(countOf(err.text(), failedCheck), 1u) << err.text();
}

// A lock that comes during a check drops it: its answer, even a right one, unlocks nothing.
TEST_F(UnlockScreenTest, ALockDuringTheCheckDropsItsAnswer) {
    GatedThreads gated;
    h.app->services.threads = &gated;
    enterPassword(storedPassword);
    holdEnterForOneFrame();
    ASSERT_TRUE(screen().checking());
    h.sessionEvents.requests = 1;
    h.frame();
    EXPECT_FALSE(screen().checking());
    gated.open();
    h.frames(5);
    expectStillLocked();
    // The field is kept: Enter checks it again.
    EXPECT_EQ(screen().typedPassword, storedPassword);
    h.app->services.threads = &systemThreadStarter();
    holdEnterForOneFrame();
    EXPECT_EQ(h.app->session.stage, VaultStage::unlocked);
}

// With no thread to be had the check runs in the frame, and its answer is taken in the next.
TEST_F(UnlockScreenTest, WithoutAThreadTheCheckRunsInline) {
    RefusingThreads refusing;
    h.app->services.threads = &refusing;
    enterPassword(storedPassword);
    h.input.keys.insert(Key::Enter);
    h.advance(frameStep);
    h.frame({FrameHarness::keyEvent(Key::Enter)});
    h.input.keys.erase(Key::Enter);
    // The check's thread; the unlocking frame's drive rescan asks for threads of its own.
    EXPECT_EQ(refusing.refused, 1);
    h.advance(frameStep);
    h.frame();
    EXPECT_EQ(h.app->session.stage, VaultStage::unlocked);
    EXPECT_EQ(h.app->session.MasterKey, storedPassword);
}

// A slow frame can leave a key repeat of Enter or Backspace in the queue until after the key went
// up; its character must not become part of the password.
TEST_F(UnlockScreenTest, ControlCharactersHandledAfterTheirKeyWentUpAreNotTyped) {
    enterPassword("abc");
    // No key is held during this frame, so the characters can be dropped only by their own value.
    // Even '\b' removes nothing: "abc" keeps its c and gains just the d.
    h.frame({FrameHarness::textEvent('\r'), FrameHarness::textEvent('\b'), FrameHarness::textEvent(0x7F),
             FrameHarness::textEvent('d')});
    EXPECT_EQ(screen().typedPassword, "abcd");
    EXPECT_EQ(screen().maskedPassword, "****");
}

}  // namespace
