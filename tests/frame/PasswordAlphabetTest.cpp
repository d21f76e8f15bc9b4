#include <gtest/gtest.h>

#include <string>

#include "auth/LoginRecordStore.h"
#include "auth/PasswordTyping.h"
#include "support/TestSupport.h"

namespace {

// One table of characters for both password screens: what set-up stores, unlock compares.
const struct {
    const char* label;
    sf::Uint32 codePoint;
    bool accepted;
} characters[] = {
    {"space", 0x20, true},
    {"tilde", 0x7E, true},
    {"no-break space", 0xA0, true},
    {"e acute keeps its byte", 0xE9, true},
    {"y diaeresis", 0xFF, true},
    {"C1 control", 0x85, false},
    {"A macron, just beyond", 0x100, false},
    {"alpha, whose low byte is a plus-minus", 0x3B1, false},
    {"emoji", 0x1F600, false},
};

// Where a screen keeps the typed bytes and shows its hint.
struct ScreenUnderTest {
    const char* name;
    // The screen's own buffer, so each check sees what the last event did to it.
    SecretBytes& typed;
    const sf::Text& hint;
    sf::FloatRect field;
};

void checkAlphabet(FrameHarness& h, const ScreenUnderTest& screen) {
    SCOPED_TRACE(screen.name);
    for (const auto& c : characters) {
        SCOPED_TRACE(c.label);
        h.type("ab");
        const std::string before(screen.typed.view());
        h.frame({FrameHarness::textEvent(c.codePoint)});
        if (c.accepted) {
            EXPECT_EQ(screen.typed.view(), before + static_cast<char>(c.codePoint));
            EXPECT_TRUE(screen.hint.getString().isEmpty());
            continue;
        }
        EXPECT_EQ(screen.typed.view(), before) << "neither folded nor kept";
        EXPECT_EQ(screen.hint.getString().toAnsiString(), PasswordTyping::refusedHint);
        // Below the field, where it is seen.
        h.frame();
        const sf::FloatRect hint = screen.hint.getGlobalBounds();
        EXPECT_GE(hint.top, screen.field.top + screen.field.height);
        EXPECT_LT(hint.top, screen.field.top + screen.field.height + 30.f);
        EXPECT_GE(hint.left, screen.field.left);
        // The next character typed takes it away.
        h.type("c");
        EXPECT_TRUE(screen.hint.getString().isEmpty());
    }
    // Tab's character is no part of a password, and no refusal either: the key moves between
    // fields.
    const std::string before(screen.typed.view());
    h.frame({FrameHarness::textEvent('\t')});
    EXPECT_EQ(screen.typed.view(), before);
    EXPECT_TRUE(screen.hint.getString().isEmpty());
}

TEST(PasswordAlphabetTest, BothScreensTakeTheSameCharactersAndShowWhyOthersAreRefused) {
    LoginRecordStore::TestCostScope cheap;
    {
        FrameHarness h;
        h.frame();
        SetupScreen& setup = h.app->setupScreen;
        for (auto box : {SetupScreen::passwordBox, SetupScreen::confirmationBox}) {
            h.clickAt(FrameHarness::centreOf(setup.sprites[box]));
            SecretBytes& typed = box == SetupScreen::passwordBox ? setup.typedPassword : setup.typedConfirmation;
            checkAlphabet(h, {box == SetupScreen::passwordBox ? "set-up, password" : "set-up, confirmation", typed,
                              setup.refusedHint, setup.sprites[box].getGlobalBounds()});
        }
    }
    FrameHarness h([](const std::filesystem::path&) {
        ScriptedRandom salt;
        ASSERT_TRUE(LoginRecordStore::writeRecord("Stored-pass-1234", salt));
    });
    h.frame();
    UnlockScreen& unlock = h.app->unlockScreen;
    h.clickAt(FrameHarness::centreOf(unlock.fieldSprite));
    checkAlphabet(h, {"unlock", unlock.typedPassword, unlock.refusedHint, unlock.fieldSprite.getGlobalBounds()});
}

// A password with a space and a character beyond ASCII is made at set-up and unlocks.
TEST(PasswordAlphabetTest, APasswordWithSpacesAndLatinOneLettersIsTypedAlikeAtBothScreens) {
    LoginRecordStore::TestCostScope cheap;
    FrameHarness h;
    h.frame();
    // 16 characters, 16 bytes.
    const sf::String password = sf::String("my vault k") + sf::String(static_cast<sf::Uint32>(0xE9)) + "y  1!";
    ASSERT_EQ(password.getSize(), 16u);
    const auto typeAll = [&] {
        std::vector<sf::Event> events;
        for (sf::Uint32 c : password) events.push_back(FrameHarness::textEvent(c));
        h.frame(events);
    };
    SetupScreen& setup = h.app->setupScreen;
    h.clickAt(FrameHarness::centreOf(setup.sprites[SetupScreen::passwordBox]));
    // Space held, as it is while its own character arrives.
    h.input.keys.insert(sf::Keyboard::Space);
    typeAll();
    h.input.keys.erase(sf::Keyboard::Space);
    h.clickAt(FrameHarness::centreOf(setup.sprites[SetupScreen::confirmationBox]));
    typeAll();
    ASSERT_EQ(setup.typedPassword.size(), 16u);
    {
        StreamCapture err(std::cerr);
        h.tapKey(sf::Keyboard::Enter);
    }
    ASSERT_EQ(h.app->session.stage, VaultStage::locked);

    h.clickAt(FrameHarness::centreOf(h.app->unlockScreen.fieldSprite));
    typeAll();
    h.tapKey(sf::Keyboard::Enter);
    EXPECT_EQ(h.app->session.stage, VaultStage::unlocked);
    // Stored as the vault always stored these characters: one byte each, é as 0xE9.
    EXPECT_EQ(h.app->session.MasterKey, std::string("my vault k\xE9y  1!"));
}

}  // namespace
