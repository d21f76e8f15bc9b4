#include <gtest/gtest.h>

#include <SFML/Graphics/RenderTexture.hpp>

#include "auth/LoginRecordStore.h"
#include "auth/SetupScreen.h"
#include "platform/Paths.h"
#include "support/FailingDurableIo.h"
#include "support/TestSupport.h"

namespace {

using Key = sf::Keyboard::Key;
const sf::Time frameStep = sf::seconds(1.f / 144.f);
const std::string zeroIv(16, '\0');

// Repeats a 16-character pattern, so any length can be asked for: 33 gives the pattern twice and
// then its first character, Q.
std::string passwordOfLength(std::size_t length) {
    const std::string pattern = "Qz7!kLm2@Xw9#Rt4";
    std::string out;
    for (std::size_t i = 0; i < length; ++i) out.push_back(pattern[i % pattern.size()]);
    return out;
}

class SetupScreenTest : public ::testing::Test {
protected:
    SetupScreen& screen() { return h.app->setupScreen; }
    sf::Vector2f centre(SetupScreen::SpriteIndex sprite) { return FrameHarness::centreOf(screen().sprites[sprite]); }
    std::string text(SetupScreen::TextIndex index) { return screen().texts[index].getString().toAnsiString(); }
    // What a field draws: its characters and the caret.
    static std::string shown(const SecretText& field) { return std::string(field.shown().view()) + field.trail(); }

    void SetUp() override {
        h.frame();  // lays the screen out
        for (auto sprite : {SetupScreen::passwordBox, SetupScreen::confirmationBox, SetupScreen::passwordEye}) {
            // Without textures or font the bounds are empty, and clicks on the centres would miss
            // and fail the tests with a misleading message.
            ASSERT_GT(screen().sprites[sprite].getGlobalBounds().width, 0.f) << "textures missing";
        }
        ASSERT_GT(screen().texts[SetupScreen::advanceText].getGlobalBounds().width, 0.f) << "font missing";
    }

    // Adds to what the fields already hold, and leaves the confirmation as the active field:
    // whatever is typed or erased next goes there.
    void fill(const std::string& password, const std::string& confirmation) {
        h.clickAt(centre(SetupScreen::passwordBox));
        h.type(password);
        h.clickAt(centre(SetupScreen::confirmationBox));
        h.type(confirmation);
    }

    // Removes n characters from the active field with Backspace held.
    void erase(std::size_t n) {
        // With Backspace down, each character that arrives removes one byte and is not added
        // itself, so n of them remove n bytes. The letter x is arbitrary.
        h.input.keys.insert(Key::BackSpace);
        h.type(std::string(n, 'x'));
        h.input.keys.erase(Key::BackSpace);
    }

    // One frame with Enter held, then released.
    void pressEnter() {
        // The screen needs both the key held in the input state and a frame to see it. The key
        // goes up afterwards without a frame, so a caller that wants a second press has to run one
        // in between.
        h.input.keys.insert(Key::Enter);
        h.advance(frameStep);
        h.frame({FrameHarness::keyEvent(Key::Enter)});
        h.input.keys.erase(Key::Enter);
    }

    // Declared before the harness, so the reduced cost is in force before the app exists and until
    // it is gone.
    LoginRecordStore::TestCostScope cheap;
    FrameHarness h;
};

// Each length gets a fresh run: a created vault does not go back to set-up.
TEST(SetupScreenLengthTest, AcceptsMatchingEntriesOfSixteenTwentyFourOrThirtyTwoBytes) {
    const struct {
        std::size_t length;
        bool accepted;
    } cases[] = {{15, false}, {16, true}, {24, true}, {32, true}, {33, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        LoginRecordStore::TestCostScope cheap;
        FrameHarness run;
        run.frame();
        const std::string password = passwordOfLength(c.length);
        SetupScreen& s = run.app->setupScreen;
        run.clickAt(FrameHarness::centreOf(s.sprites[SetupScreen::passwordBox]));
        run.type(password);
        run.clickAt(FrameHarness::centreOf(s.sprites[SetupScreen::confirmationBox]));
        run.type(password);
        {
            StreamCapture err(std::cerr);  // the unlock screen's check of its empty field
            run.tapKey(Key::Enter);
        }

        EXPECT_EQ(run.app->session.stage, c.accepted ? VaultStage::locked : VaultStage::setUp);
        // The locked vault that follows holds no key: it is typed again to unlock.
        EXPECT_TRUE(run.app->session.MasterKey.empty());
        // Accepted, nothing typed outlives the set-up; refused, both fields stay for correcting.
        EXPECT_EQ(run.app->setupScreen.typedPassword.empty(), c.accepted);
        EXPECT_EQ(run.app->setupScreen.typedConfirmation.empty(), c.accepted);
        const auto saves = run.sandbox.path() / "src" / "Saves";
        if (c.accepted) {
            EXPECT_EQ(readFile(saves / "saveStage.txt"), Paths::asTextFile("Stage: 1\n"));
            SecretBytes found;
            EXPECT_TRUE(LoginRecordStore::checkPassword(
                password, found, reinterpret_cast<const unsigned char*>(zeroIv.data())));
            EXPECT_EQ(found, password);
        } else {
            EXPECT_FALSE(std::filesystem::exists(saves / "saveStage.txt"));
            EXPECT_FALSE(std::filesystem::exists(saves / "loginInfo.txt"));
            // A rejected submission leaves both fields as they were.
            EXPECT_EQ(s.typedPassword, password);
            EXPECT_EQ(s.typedConfirmation, password);
        }
    }
}

TEST_F(SetupScreenTest, MismatchAndEmptySubmissionsAreIgnored) {
    pressEnter();
    EXPECT_EQ(h.app->session.stage, VaultStage::setUp);

    fill("Abcdefgh12345678", "Abcdefgh12345679");
    pressEnter();
    h.clickAt(FrameHarness::centreOf(screen().texts[SetupScreen::advanceText]));
    EXPECT_EQ(h.app->session.stage, VaultStage::setUp);
    EXPECT_TRUE(h.app->session.MasterKey.empty());
    EXPECT_FALSE(std::filesystem::exists(h.sandbox.path() / "src" / "Saves" / "saveStage.txt"));
}

TEST_F(SetupScreenTest, ClickOnAdvanceAcceptsInTheFirstFrameWithTheButtonDown) {
    const std::string password = passwordOfLength(24);
    fill(password, password);
    h.moveTo(FrameHarness::centreOf(screen().texts[SetupScreen::advanceText]));
    EXPECT_EQ(text(SetupScreen::advanceText), "> Advance <");
    EXPECT_EQ(h.app->session.stage, VaultStage::setUp);

    h.input.buttons.insert(sf::Mouse::Left);
    h.advance(frameStep);
    h.frame();
    EXPECT_EQ(h.app->session.stage, VaultStage::locked);
    EXPECT_TRUE(h.app->session.MasterKey.empty());
    EXPECT_EQ(readFile(h.sandbox.path() / "src" / "Saves" / "saveStage.txt"), Paths::asTextFile("Stage: 1\n"));
}

TEST_F(SetupScreenTest, TheEnterThatCreatesThePasswordIsNotTheUnlockScreens) {
    const std::string password = passwordOfLength(16);
    fill(password, password);
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    pressEnter();

    EXPECT_EQ(h.app->session.stage, VaultStage::locked);
    EXPECT_TRUE(h.app->session.MasterKey.empty());
    EXPECT_EQ(h.drives.scans, 1) << "only the start-up scan";
    // The unlock screen, shown from this frame on, checked nothing and shows no refusal.
    EXPECT_EQ(err.text().find("Login record: the typed password does not match"), std::string::npos) << err.text();
    EXPECT_TRUE(h.app->unlockScreen.notice.getString().isEmpty());
    EXPECT_TRUE(h.app->unlockScreen.refusedHint.getString().isEmpty());
    // The record's salt came from the App's secure generator: sixteen draws below 256.
    EXPECT_EQ(h.random.bounds, std::vector<std::uint32_t>(16, 256));
    EXPECT_EQ(readFile(h.sandbox.path() / "src" / "Saves" / "loginInfo.txt").rfind(
                  "LV2 N=1024 r=8 p=1 salt=000102030405060708090A0B0C0D0E0F check=", 0),
              0u);

    // A later Enter, pressed on the unlock screen, is the unlock screen's.
    h.frame();
    UnlockScreen& unlock = h.app->unlockScreen;
    h.clickAt(FrameHarness::centreOf(unlock.fieldSprite));
    h.type(password);
    pressEnter();
    h.frame();  // takes the check's answer
    EXPECT_EQ(h.app->session.stage, VaultStage::unlocked);
    EXPECT_TRUE(h.app->session.MasterKey.equals(password));
    EXPECT_EQ(err.text().find("does not match"), std::string::npos) << err.text();
    EXPECT_EQ(err.text().find(password), std::string::npos);
    EXPECT_EQ(out.text().find(password), std::string::npos);
}

TEST_F(SetupScreenTest, TypingGoesToTheFieldShownActiveAndAClickChoosesIt) {
    const sf::Texture* idle = &h.app->style.pictures.texture(Picture::fieldIdle);
    const sf::Texture* active = &h.app->style.pictures.texture(Picture::fieldActive);
    const auto expectActive = [&](bool password) {
        EXPECT_EQ(screen().passwordActive, password);
        EXPECT_EQ(screen().confirmationActive, !password);
        EXPECT_EQ(screen().sprites[SetupScreen::passwordBox].getTexture(), password ? active : idle);
        EXPECT_EQ(screen().sprites[SetupScreen::confirmationBox].getTexture(), password ? idle : active);
    };
    // The first field takes the keys from the start, and shows it.
    expectActive(true);
    h.type("abc");
    EXPECT_EQ(screen().typedPassword, "abc");
    EXPECT_EQ(text(SetupScreen::passwordText), "Enter Password: ");
    EXPECT_EQ(shown(screen().passwordField), "***_");
    EXPECT_EQ(shown(screen().confirmationField), "_");

    // A press on the other field makes it the active one from that frame, box included.
    h.moveTo(centre(SetupScreen::confirmationBox));
    h.input.buttons.insert(sf::Mouse::Left);
    h.frames(1);
    expectActive(false);
    h.input.buttons.clear();
    h.frames(1);
    h.type("de");
    expectActive(false);
    EXPECT_EQ(screen().typedConfirmation, "de");
    EXPECT_EQ(shown(screen().confirmationField), "**_");

    h.clickAt(centre(SetupScreen::passwordBox));
    h.type("f");
    expectActive(true);
    EXPECT_EQ(screen().typedPassword, "abcf");
    EXPECT_EQ(screen().typedConfirmation, "de");

    // Clicking elsewhere keeps the active field.
    h.clickAt(h.pointOverNothing());
    h.type("g");
    EXPECT_EQ(screen().typedPassword, "abcfg");
}

TEST_F(SetupScreenTest, TabMovesBetweenTheFieldsInTheOrderTheKeysCame) {
    // Tab and Shift+Tab, typed in one frame with the text around them, as a quick typist does:
    // each part lands in the field active when it came.
    const auto tab = [](bool shift) {
        sf::Event e = FrameHarness::keyEvent(Key::Tab);
        e.key.shift = shift;
        return std::vector<sf::Event>{e, FrameHarness::textEvent('\t'), FrameHarness::keyEvent(Key::Tab, false)};
    };
    const auto text = [](const std::string& part) {
        std::vector<sf::Event> events;
        for (unsigned char c : part) events.push_back(FrameHarness::textEvent(c));
        return events;
    };
    const struct {
        const char* label;
        bool shift;
        std::string password, confirmation;
        bool passwordActiveAfter;
    } cases[] = {
        {"Tab", false, "one", "two", false},
        {"Shift+Tab", true, "one", "two", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        screen().forgetTyped();
        h.clickAt(centre(SetupScreen::passwordBox));
        std::vector<sf::Event> events = text(c.password);
        for (const auto& part : {tab(c.shift), text(c.confirmation)}) events.insert(events.end(), part.begin(), part.end());
        h.advance(frameStep);
        h.frame(events);
        EXPECT_EQ(screen().typedPassword, c.password);
        EXPECT_EQ(screen().typedConfirmation, c.confirmation);
        EXPECT_EQ(screen().passwordActive, c.passwordActiveAfter);
        EXPECT_EQ(screen().sprites[SetupScreen::confirmationBox].getTexture(),
                  &h.app->style.pictures.texture(Picture::fieldActive));
        EXPECT_TRUE(screen().refusedHint.getString().isEmpty()) << "Tab's character is no refused one";
        // And back again.
        h.advance(frameStep);
        h.frame(tab(false));
        EXPECT_TRUE(screen().passwordActive);
    }
}

TEST_F(SetupScreenTest, AKeyboardAloneCreatesThePassword) {
    // No pointer at all: type, Tab, type again, Enter.
    const std::string password = passwordOfLength(24);
    h.type(password);
    h.tapKey(Key::Tab);
    h.type(password);
    h.tapKey(Key::Enter);
    EXPECT_EQ(h.app->session.stage, VaultStage::locked);
}

TEST_F(SetupScreenTest, HeldKeysFilterTypedCharacters) {
    h.clickAt(centre(SetupScreen::passwordBox));
    const struct {
        const char* name;
        std::vector<Key> held;
        std::string expected;
    } cases[] = {
        {"nothing held appends", {}, "abcx"},
        {"space held appends (its own character arrives while it is down)", {Key::Space}, "abcx"},
        {"enter held drops", {Key::Enter}, "abc"},
        {"backspace held removes the last byte", {Key::BackSpace}, "ab"},
        {"backspace with space removes the last byte", {Key::BackSpace, Key::Space}, "ab"},
        {"backspace with enter drops", {Key::BackSpace, Key::Enter}, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        erase(screen().typedPassword.size());
        h.type("abc");
        for (Key k : c.held) h.input.keys.insert(k);
        h.type("x");
        for (Key k : c.held) h.input.keys.erase(k);
        EXPECT_EQ(screen().typedPassword, c.expected);
        EXPECT_EQ(screen().maskedPassword, std::string(c.expected.size(), '*'));
        EXPECT_EQ(h.app->session.stage, VaultStage::setUp);
    }

    erase(10);
    EXPECT_TRUE(screen().typedPassword.empty());
}

// The record can't be written: the screen stays, says why, and a later press tries again. A
// record in place whose folder could not be flushed counts as written, with a warning shown on
// the locked screen that follows.
TEST(SetupScreenRecordTest, AFailedRecordWriteKeepsTheScreenAndSaysWhy) {
    using Step = FailingDurableIo::Step;
    LoginRecordStore::TestCostScope cheap;
    const struct {
        const char* label;
        FailingDurableIo::Fault fault;
        bool created;
        const char* shown;  // on the set-up screen when refused, on the unlock screen when created
    } cases[] = {
        {"record not created", {Step::create, 1, 0, ENOSPC}, false,
         "The password was not saved: cannot create a temporary file for src/Saves/loginInfo.txt"},
        {"stage file not moved into place", {Step::rename, 2, 0, EIO}, false,
         "The password was not saved: cannot replace src/Saves/saveStage.txt"},
        {"record in place, folder not flushed", {Step::flushFolder, 1, 0, EIO}, true,
         "The password is saved, but may not survive a power cut: src/Saves/loginInfo.txt is in place"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FrameHarness run;
        run.frame();
        FailingDurableIo failing(c.fault);
        run.app->services.durableIo = &failing;
        SetupScreen& s = run.app->setupScreen;
        const std::string password = passwordOfLength(16);
        run.clickAt(FrameHarness::centreOf(s.sprites[SetupScreen::passwordBox]));
        run.type(password);
        run.clickAt(FrameHarness::centreOf(s.sprites[SetupScreen::confirmationBox]));
        run.type(password);
        StreamCapture err(std::cerr);
        // Enter held for several frames: one attempt.
        run.input.keys.insert(Key::Enter);
        run.frames(4);
        run.input.keys.erase(Key::Enter);
        run.frames(1);
        EXPECT_TRUE(failing.fired);
        EXPECT_EQ(failing.files, c.created ? 2 : c.fault.file) << "one write per press";
        EXPECT_NE(err.text().find("Error writing src/Saves/"), std::string::npos) << err.text();

        if (c.created) {
            EXPECT_EQ(run.app->session.stage, VaultStage::locked);
            EXPECT_EQ(run.app->unlockScreen.notice.getString().toAnsiString().rfind(c.shown, 0), 0u)
                << run.app->unlockScreen.notice.getString().toAnsiString();
            // The record unlocks; the warning goes with the unlock.
            run.clickAt(FrameHarness::centreOf(run.app->unlockScreen.fieldSprite));
            run.type(password);
            run.tapKey(Key::Enter);
            EXPECT_EQ(run.app->session.stage, VaultStage::unlocked);
            EXPECT_TRUE(run.app->unlockScreen.notice.getString().isEmpty());
            continue;
        }
        EXPECT_EQ(run.app->session.stage, VaultStage::setUp) << "no record, no unlock: the screen stays";
        EXPECT_EQ(s.recordProblem.getString().toAnsiString().rfind(c.shown, 0), 0u)
            << s.recordProblem.getString().toAnsiString();
        EXPECT_EQ(s.typedPassword, password) << "kept for another try";
        EXPECT_TRUE(run.app->unlockScreen.notice.getString().isEmpty());

        // The cause gone, the next press creates the vault.
        run.app->services.durableIo = &systemDurableIo();
        run.tapKey(Key::Enter);
        EXPECT_EQ(run.app->session.stage, VaultStage::locked);
        EXPECT_TRUE(s.recordProblem.getString().isEmpty());
        EXPECT_EQ(readFile(run.sandbox.path() / "src" / "Saves" / "saveStage.txt"), Paths::asTextFile("Stage: 1\n"));
    }
}

TEST_F(SetupScreenTest, StrengthLabelRatesThePasswordFieldOnly) {
    EXPECT_EQ(text(SetupScreen::strengthText), "Password power: Weak\nLanguage: Eng");
    // From five bytes on, the label counts the kinds of character present among lower case, upper
    // case, digits and signs: one gives Medium ("abcde"), two Good ("abcDE"), three Strong
    // ("ab1DE"), four Very Strong ("aB1!x"). Five bytes of no kind stay Weak.
    const struct {
        std::string typed;
        const char* label;
    } cases[] = {
        {"aB1!", "Weak"},          // four bytes or fewer rate Weak whatever they hold
        {"\xE9\xE9\xE9\xE9\xE9", "Weak"},  // bytes above 127 belong to no class
        {"\t\t\t\t\t", "Weak"},
        {"abcde", "Medium"},
        {"ABCDE", "Medium"},
        {"12345", "Medium"},
        {"#$%&~", "Medium"},
        {"abcDE", "Good"},
        {"ab1DE", "Strong"},
        {"aB1!x", "Very Strong"},
    };
    h.clickAt(centre(SetupScreen::passwordBox));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        erase(screen().typedPassword.size());
        h.type(c.typed);
        // One more frame, so that the label and its text have caught up with the typing.
        h.frame();
        EXPECT_EQ(screen().strengthLabel, c.label);
        EXPECT_EQ(text(SetupScreen::strengthText), std::string("Password power: ") + c.label + "\nLanguage: Eng");
    }

    // The confirmation is not rated.
    erase(screen().typedPassword.size());
    h.clickAt(centre(SetupScreen::confirmationBox));
    // The same entry rated Very Strong in the password field above; here the label stays with the
    // empty password.
    h.type("aB1!x");
    h.frame();
    EXPECT_EQ(screen().strengthLabel, "Weak");
}

TEST_F(SetupScreenTest, LayoutLineFollowsTheQueriedLayoutEveryFrame) {
    // A layout that was read but is not known gives a different line from one that could not be
    // read. In the last row the name is a known one, yet it is ignored because the query failed.
    const struct {
        bool available;
        const char* layout;
        const char* line;
    } cases[] = {
        {true, "00000409", "\nLanguage: Eng"},
        {true, "00000408", "\nLanguage: Gre"},
        {true, "00000407", "\nLanguage: Ger"},
        {true, "00000410", "\nLanguage: Ita"},
        {true, "0000040C", "\nLanguage: Fre"},
        {true, "00000C0A", "\nLanguage: Spa"},
        {true, "0000041F", "\nLanguage: Tur"},
        {true, "00000419", "\nLanguage: Rus"},
        {true, "0000040c", "\nLanguage: Failed to identify..."},  // case-sensitive
        {true, "00000415", "\nLanguage: Failed to identify..."},
        {true, "pl", "\nLanguage: Failed to identify..."},
        {true, "", "\nLanguage: Failed to identify..."},
        {false, "00000409", "\nLanguage: Failed to find..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        h.keyboardLayout.available = c.available;
        h.keyboardLayout.layout = c.layout;
        // No input arrives, so the line has to be refreshed by the frame alone.
        h.frame();
        // The password is empty throughout, so the first half stays the same and just the language
        // line varies.
        EXPECT_EQ(text(SetupScreen::strengthText), std::string("Password power: Weak") + c.line);
    }
}

TEST_F(SetupScreenTest, EyeFlipsOncePerPressHoweverLongItIsHeld) {
    h.clickAt(centre(SetupScreen::passwordBox));
    h.type("abc");
    h.clickAt(centre(SetupScreen::confirmationBox));
    h.type("de");
    EXPECT_EQ(shown(screen().passwordField), "***_");

    h.moveTo(centre(SetupScreen::passwordEye));
    h.input.buttons.insert(sf::Mouse::Left);
    std::string hiddenPerFrame;
    for (int i = 0; i < 13; ++i) {
        h.advance(sf::milliseconds(100));
        h.frame();
        hiddenPerFrame += screen().hidePassword ? '1' : '0';
    }
    h.input.buttons.erase(sf::Mouse::Left);
    EXPECT_EQ(hiddenPerFrame, std::string(13, '0'));
    EXPECT_EQ(screen().sprites[SetupScreen::passwordEye].getTextureRect(), h.app->style.pictures.frame(Picture::eye, SheetFrame::shown));
    EXPECT_EQ(shown(screen().passwordField), "abc_") << "the open eye shows the field at once";

    // Hidden again by the next press.
    h.clickAt(centre(SetupScreen::passwordEye));
    EXPECT_TRUE(screen().hidePassword);
    EXPECT_EQ(screen().sprites[SetupScreen::passwordEye].getTextureRect(), h.app->style.pictures.frame(Picture::eye, SheetFrame::hidden));
    EXPECT_EQ(shown(screen().passwordField), "***_");

    // Each eye has its own state; a press right after another counts.
    h.clickAt(centre(SetupScreen::confirmationEye));
    EXPECT_FALSE(screen().hideConfirmation);
    h.frame({FrameHarness::mouseMoveEvent(h.input.mouse.x, h.input.mouse.y)});
    EXPECT_EQ(shown(screen().confirmationField), "de_");
    h.clickAt(centre(SetupScreen::confirmationEye));
    EXPECT_TRUE(screen().hideConfirmation);
    EXPECT_TRUE(screen().hidePassword);
}

// The label and the field drawn beside it look exactly as the one text the field once was, its
// characters on the label's third line after a space.
TEST_F(SetupScreenTest, AnOpenFieldLooksAsTheTextItReplaced) {
    h.clickAt(centre(SetupScreen::passwordBox));
    h.type("Pass w\xE9rd!");
    h.clickAt(centre(SetupScreen::passwordEye));
    h.frame({FrameHarness::mouseMoveEvent(h.input.mouse.x, h.input.mouse.y)});
    ASSERT_EQ(shown(screen().passwordField), "Pass w\xE9rd!_");

    const sf::Vector2f at = screen().texts[SetupScreen::passwordText].getPosition();
    const auto drawn = [&](const auto& draw) {
        sf::RenderTexture target;
        EXPECT_TRUE(target.create(1400, 900));
        target.clear(sf::Color::Black);
        draw(target);
        target.display();
        return target.getTexture().copyToImage();
    };
    const sf::Image now = drawn([&](sf::RenderTexture& target) {
        target.draw(screen().texts[SetupScreen::passwordText]);
        target.draw(screen().passwordField);
    });
    sf::String before = "Enter Password: \n\n ";
    for (unsigned char c : std::string("Pass w\xE9rd!_")) before += static_cast<sf::Uint32>(c);
    sf::Text once(before, screen().font, 18);
    once.setPosition(at);
    const sf::Image then = drawn([&](sf::RenderTexture& target) { target.draw(once); });
    ASSERT_EQ(now.getSize(), then.getSize());
    EXPECT_TRUE(std::equal(now.getPixelsPtr(), now.getPixelsPtr() + 4u * now.getSize().x * now.getSize().y,
                           then.getPixelsPtr()));
}

TEST_F(SetupScreenTest, NothingActsWithoutFocus) {
    const std::string password = passwordOfLength(16);
    fill(password, password);
    h.input.focused = false;
    h.type("x");
    pressEnter();
    EXPECT_EQ(h.app->session.stage, VaultStage::setUp);
    EXPECT_EQ(screen().typedConfirmation, password);
    h.input.focused = true;
    h.frame();  // Enter is up: the next press is a new one
    StreamCapture err(std::cerr);
    pressEnter();
    EXPECT_EQ(h.app->session.stage, VaultStage::locked);
}

}  // namespace
