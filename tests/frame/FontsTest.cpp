// Every script shows: the SFML texts of the user's fall back per character to fonts that have
// the glyph, and the editor's ImGui font gains glyphs as they are shown, at the zoom's own size.
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <SFML/Graphics/RenderTexture.hpp>

#include "crypto/DocumentCipher.h"
#include "documents/OpenDocument.h"
#include "support/TestSupport.h"
#include "support/UnlockedVaultTest.h"
#include "ui/FallbackFonts.h"
#include "ui/FallbackText.h"

namespace {

namespace fs = std::filesystem;
const std::string masterKey = "Fonts-key-16byte";

std::string encrypted(const std::string& plaintext) {
    std::string hex;
    EXPECT_TRUE(DocumentCipher::encryptChecked(std::array<unsigned char, 16>{}.data(), plaintext, hex, masterKey));
    return hex + "\n";
}

sf::String utf8(const std::string& text) { return sf::String::fromUtf8(text.begin(), text.end()); }

// One character drawn alone in font, as pixels.
sf::Image drawn(const sf::Font& font, char32_t c, unsigned size) {
    sf::RenderTexture target;
    EXPECT_TRUE(target.create(3 * size, 2 * size));
    target.clear(sf::Color::Black);
    sf::Text text(sf::String(static_cast<sf::Uint32>(c)), font, size);
    text.setPosition(static_cast<float>(size) / 2.f, 0.f);
    target.draw(text);
    target.display();
    return target.getTexture().copyToImage();
}

bool samePixels(const sf::Image& a, const sf::Image& b) {
    if (a.getSize() != b.getSize()) return false;
    const std::size_t bytes = 4u * a.getSize().x * a.getSize().y;
    return std::equal(a.getPixelsPtr(), a.getPixelsPtr() + bytes, b.getPixelsPtr());
}

int inkOf(const sf::Image& image) {
    int ink = 0;
    for (unsigned y = 0; y < image.getSize().y; ++y)
        for (unsigned x = 0; x < image.getSize().x; ++x) ink += image.getPixel(x, y).r > 64 ? 1 : 0;
    return ink;
}

// Every character of text beyond ASCII is drawn by a font that has a glyph for it: its pixels
// are neither that font's missing-glyph box nor nothing.
void expectEveryGlyphDrawn(const FallbackText& text, const std::string& what) {
    const sf::String& string = text.getString();
    ASSERT_FALSE(string.isEmpty()) << what;
    for (std::size_t i = 0; i < string.getSize(); ++i) {
        const char32_t c = string[i];
        if (c < 0x80 || c == ' ') continue;
        const sf::Font* font = text.fontAt(i);
        ASSERT_NE(font, nullptr) << what << " at " << i;
        const unsigned size = text.getCharacterSize();
        const sf::Image glyph = drawn(*font, c, size);
        EXPECT_GT(inkOf(glyph), 0) << what << ": U+" << std::hex << static_cast<unsigned>(c) << " draws nothing";
        EXPECT_FALSE(samePixels(glyph, drawn(*font, 0xFFFF, size)))
            << what << ": U+" << std::hex << static_cast<unsigned>(c) << " is drawn as a missing-glyph box";
    }
}

// Names in the scripts the fallback fonts are there for.
const struct NamedScript {
    const char* script;
    const char* name;
} namedScripts[] = {
    {"Cyrillic", "Отчёт за год.txt"},
    {"Greek", "Σημειώσεις.txt"},
    {"Hebrew", "רשימת קניות.txt"},
    {"Arabic", "ملاحظات.txt"},
    {"CJK", "日記と메모.txt"},
    {"euro", "Budget 300 €.txt"},
    {"emoji", "Party \xF0\x9F\x8E\x89 plan \xF0\x9F\x98\x80.txt"},
};

TEST(FallbackFonts, EveryFallbackFontIsThere) {
    // Installed by the set-up script, linked into src/Fonts; a missing one would leave a script blank.
    EXPECT_EQ(fallbackFontPaths().size(), std::size(fallbackFontFiles));
    const FallbackFonts fonts;
    EXPECT_EQ(fonts.count(), std::size(fallbackFontFiles));
}

// A text its own font draws whole is exactly a plain text: the program's labels keep their look.
TEST(FallbackText, ATextItsFontDrawsLooksExactlyAsAPlainText) {
    sf::Font font;
    ASSERT_TRUE(font.loadFromFile("src/Fonts/thick3.ttf"));
    const FallbackFonts fallbacks;
    for (const char* label : {"Export File", "Name your file:\n\nnotes<", "Ünïcödé Latin-1 ÿ", ""}) {
        SCOPED_TRACE(label);
        FallbackText text;
        setUpText(text, font, fallbacks, utf8(label), 20, sf::Color::White);
        text.setPosition(12.f, 7.f);
        sf::Text plain(utf8(label), font, 20);
        plain.setFillColor(sf::Color::White);
        plain.setPosition(12.f, 7.f);
        EXPECT_EQ(text.getGlobalBounds(), plain.getGlobalBounds());
        for (std::size_t i = 0; i <= plain.getString().getSize(); ++i) {
            EXPECT_EQ(text.findCharacterPos(i), plain.findCharacterPos(i)) << i;
        }
        sf::RenderTexture a, b;
        ASSERT_TRUE(a.create(400, 120) && b.create(400, 120));
        a.clear(sf::Color::Black);
        b.clear(sf::Color::Black);
        a.draw(text);
        b.draw(plain);
        a.display();
        b.display();
        EXPECT_TRUE(samePixels(a.getTexture().copyToImage(), b.getTexture().copyToImage()));
    }
}

// Runs of different fonts sit side by side on one line, in the string's order, without overlap.
TEST(FallbackText, RunsOfOtherFontsFollowOneAnotherOnTheLine) {
    sf::Font font;
    ASSERT_TRUE(font.loadFromFile("src/Fonts/thick3.ttf"));
    const FallbackFonts fallbacks;
    FallbackText text;
    setUpText(text, font, fallbacks, utf8("ab日本cd\xF0\x9F\x8E\x89" "e"), 16, sf::Color::White);
    text.setPosition(100.f, 50.f);
    const sf::String& s = text.getString();
    ASSERT_EQ(s.getSize(), 8u);
    EXPECT_EQ(text.fontAt(0), &font);
    EXPECT_NE(text.fontAt(2), &font) << "the label font has no CJK";
    EXPECT_EQ(text.fontAt(2), text.fontAt(3));
    EXPECT_EQ(text.fontAt(4), &font);
    EXPECT_NE(text.fontAt(6), &font) << "the label font has no emoji";
    EXPECT_NE(text.fontAt(6), text.fontAt(2)) << "emoji come from another fallback than CJK";
    for (std::size_t i = 0; i < s.getSize(); ++i) {
        const sf::Vector2f at = text.findCharacterPos(i), next = text.findCharacterPos(i + 1);
        EXPECT_GT(next.x, at.x) << "character " << i << " has no width or runs overlap";
        EXPECT_FLOAT_EQ(at.y, 50.f) << "one baseline for every run";
    }
    const sf::FloatRect bounds = text.getGlobalBounds();
    EXPECT_LE(bounds.left, text.findCharacterPos(0).x + 2.f);
    EXPECT_GE(bounds.left + bounds.width, text.findCharacterPos(s.getSize() - 1).x);
    EXPECT_EQ(text.findCharacterPos(99), text.findCharacterPos(s.getSize())) << "past the end is the end";
}

// The vault showing a folder whose files are named in every script.
class FallbackTextsTest : public UnlockedVaultTest {
protected:
    FallbackTextsTest() : UnlockedVaultTest(masterKey) {}

    void SetUp() override {
        docs = h.sandbox.path() / "docs";
        fs::create_directories(docs);
        std::vector<DirectoryItem> items = {{"..", ItemKind::Folder, false}};
        for (const NamedScript& named : namedScripts) {
            writeFile(docs / fs::u8path(named.name), encrypted("text"));
            items.push_back({named.name, ItemKind::File, false});
        }
        h.directories.folders[docs.string() + "/"] = items;
        h.directories.folders[docs.string()] = items;
        app().browser.pathText = docs.string() + "/";
        app().browser.pathChanged = true;
        h.advance(sf::seconds(1.f));
        h.frames(3);
        ASSERT_EQ(app().fileListPanel.entries.size(), items.size());
    }

    const FileEntry& row(const std::string& name) {
        for (const FileEntry& entry : app().fileListPanel.entries)
            if (entry.name == name) return entry;
        throw std::runtime_error("no row " + name);
    }

    fs::path docs;
};

TEST_F(FallbackTextsTest, FileNamesInEveryScriptShowTheirGlyphs) {
    for (const NamedScript& named : namedScripts) {
        expectEveryGlyphDrawn(row(named.name).displayText, named.script);
    }
}

// The other texts of the user's: the status line, the path field, the dialogs' names, a drive's label.
TEST_F(FallbackTextsTest, MessagesPathsAndDialogsNamingAFileShowItsGlyphs) {
    const std::string name = "日記 \xF0\x9F\x8E\x89 Отчёт.txt";
    app().status.done("Saved " + name);
    // The bar shows the path's first bytes; the name is typed there.
    app().browser.pathText = name;
    app().searchBar.active = true;
    h.frame({h.pointerEvent()});
    app().document.docTitle = name;
    app().document.openDocument.path = docs.string() + "/" + name;
    app().unsavedDialog.open(utf8("\"" + name + "\" has unsaved changes"), {"Save", "Discard", "Cancel"}, 0, 2);
    app().fileMenu.typedName = name;
    app().fileMenu.newFileFormOpen = true;
    h.drives.drives = {{"/", "Диск 写真", 100ull << 30, 40ull << 30}};
    app().requests.rescanDrives = true;
    h.frames(3);
    app().unlockScreen.showNotice("The login record could not be read: /home/日記/loginInfo.txt");
    const struct {
        const char* what;
        const FallbackText& text;
    } texts[] = {
        {"status line", app().status.line},
        {"path field", app().searchBar.barText},
        {"unsaved question", app().unsavedDialog.question},
        {"new-file form", app().fileMenu.prompt},
        {"delete dialog", app().fileMenu.deleteFileName},
        {"drive label", app().drivePanel->labelText},
        {"unlock screen's notice", app().unlockScreen.notice},
    };
    for (const auto& t : texts) expectEveryGlyphDrawn(t.text, t.what);
}

// The unlocked vault with a document open in the editor.
class EditorFontsTest : public UnlockedVaultTest {
protected:
    EditorFontsTest() : UnlockedVaultTest(masterKey) {}

    void open(const std::string& name, const std::string& plaintext) {
        const fs::path path = h.sandbox.path() / name;
        writeFile(path, encrypted(plaintext));
        StreamCapture out(std::cout);
        std::string whyNot;
        ASSERT_TRUE(openEncryptedDocument(app().document.openDocument, path.string(), masterKey,
                                          app().session.DocumentIv, app().document.editorBuffer, whyNot));
        app().document.docTitle = name;
        app().content.editorOpen = true;
    }

    static ImFont& font() { return *ImGui::GetIO().Fonts->Fonts[0]; }
    static bool hasGlyph(char32_t c) { return font().FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr; }
};

TEST_F(EditorFontsTest, AGlyphIsAddedWhenItIsFirstShownAndGoesAtTheLock) {
    const char32_t ri = 0x65E5;     // 日
    const char32_t ki = 0x8A18;     // 記
    const char32_t other = 0x4E00;  // 一, in no text here
    const char32_t party = 0x1F389;
    open("plain.txt", "Latin only, café");
    h.frames(2);
    ASSERT_NE(app().editorFonts.font(), nullptr);
    EXPECT_EQ(app().editorFonts.font(), &font());
    EXPECT_FALSE(hasGlyph(ri)) << "no CJK before it is shown";
    EXPECT_TRUE(hasGlyph(U'é'));
    // Latin text reads the monospace font and at most the first fallback (for marks it lacks):
    // the CJK and symbol fonts' megabytes wait for a character of theirs.
    EXPECT_LE(app().editorFonts.filesRead(), 2u);
    EXPECT_LT(app().editorFonts.bytesRead(), 1u << 20);
    const int startBuilds = app().editorFonts.builds();
    h.frames(3);
    EXPECT_EQ(app().editorFonts.builds(), startBuilds) << "an unchanged text builds the atlas once";
    const int latinGlyphs = font().Glyphs.Size;

    open("diary.txt", "Сегодня 日記 \xF0\x9F\x8E\x89");
    app().document.docTitle = "日記.txt";
    h.frames(2);
    for (const char32_t c : {ri, ki, party, char32_t{0x0421}}) {
        EXPECT_TRUE(hasGlyph(c)) << "U+" << std::hex << static_cast<unsigned>(c) << " shown, not added";
    }
    EXPECT_FALSE(hasGlyph(other)) << "only what is shown is added, not a whole CJK range";
    // The emoji is in the last fallback only: every font before it was read to look for it.
    EXPECT_EQ(app().editorFonts.filesRead(), fallbackFontPaths().size() + 1);
    EXPECT_LT(font().Glyphs.Size, latinGlyphs + 20);
    // The glyphs come from the fallbacks, merged into the one editor font at its size.
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 1);
    EXPECT_GT(font().ConfigDataCount, 1);

    // Typing a new character adds its glyph too (the editor reports it as it draws it).
    h.clickAt(h.editorTextPoint());
    h.frame({FrameHarness::textEvent(other)});
    h.frames(2);
    ASSERT_NE(app().document.editorBuffer.text().find("\xE4\xB8\x80"), std::string::npos);
    EXPECT_TRUE(hasGlyph(other));

    app().lockVault();
    EXPECT_EQ(app().editorFonts.wantedCount(), 0u) << "the lock forgets which characters the text held";
    h.frames(1);
    EXPECT_FALSE(hasGlyph(ri)) << "the atlas after the lock holds none of the text's glyphs";
    EXPECT_TRUE(hasGlyph(U'é'));
}

TEST_F(EditorFontsTest, CharactersNoFontHasAreAskedForOnceAndTheSetStaysBounded) {
    open("plain.txt", "x");
    h.frames(2);
    EditorFonts& fonts = app().editorFonts;
    // A private-use character: no font has it, so building again would never add it.
    fonts.want(0xE123);
    h.frames(1);
    const int builds = fonts.builds();
    fonts.want(0xE123);
    fonts.wantMissing("\xEE\x84\xA3");
    h.frames(2);
    EXPECT_EQ(fonts.builds(), builds) << "a character no font has is not built for again and again";

    for (char32_t c = 0x4E00; c < 0x4E00 + EditorFonts::mostWanted + 10; ++c) fonts.want(c);
    EXPECT_LE(fonts.wantedCount(), EditorFonts::mostWanted);
    EXPECT_GT(fonts.wantedCount(), 0u);
}

// Without its own font the editor still has one: the first fallback, with the others merged into it.
TEST_F(EditorFontsTest, AMissingOrDamagedMonospaceFontLeavesTheFallbacks) {
    h.frames(1);
    const fs::path damaged = h.sandbox.path() / "damaged.ttf";
    writeFile(damaged, std::string("\0\1\0\0\0\x7F", 6) + std::string(100, 'x'));
    for (const std::string& primary : {(h.sandbox.path() / "missing.ttf").string(), damaged.string()}) {
        SCOPED_TRACE(primary);
        EditorFonts fonts(primary, fallbackFontPaths());
        ASSERT_TRUE(fonts.prepare(app().imgui, 25.f));
        ASSERT_NE(fonts.font(), nullptr);
        EXPECT_STREQ(fonts.font()->GetDebugName(), "DejaVuSans.ttf, 25px");
        EXPECT_NE(fonts.font()->FindGlyphNoFallback('A'), nullptr);
        EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 1);
        // No frame runs after this: the atlas reads the bytes of fonts, which go with it.
        app().imgui.clearFonts();
    }
    EditorFonts none((h.sandbox.path() / "missing.ttf").string(), {});
    EXPECT_FALSE(none.prepare(app().imgui, 25.f));
    EXPECT_EQ(none.font(), nullptr);
}

// The zoom builds the font at its own size instead of stretching the 25-pixel atlas.
TEST_F(EditorFontsTest, ZoomBuildsTheFontAtTheZoomedSizeAndKeepsItSharp) {
    open("plain.txt", "Mm");
    h.frames(2);
    const ImFontGlyph* before = font().FindGlyphNoFallback('M');
    ASSERT_NE(before, nullptr);
    const float heightBefore = before->Y1 - before->Y0;
    for (const float zoom : {1.4f, 0.6f, 2.2f, 1.f}) {
        SCOPED_TRACE(zoom);
        app().editorPanel.zoom = zoom;
        h.frames(1);
        EXPECT_FLOAT_EQ(font().FontSize, 25.f * zoom);
        EXPECT_FLOAT_EQ(app().editorFonts.pixels(), 25.f * zoom);
        EXPECT_FLOAT_EQ(ImGui::GetIO().FontGlobalScale, 1.f);
        EXPECT_FLOAT_EQ(font().Scale, 1.f);
        const ImFontGlyph* glyph = font().FindGlyphNoFallback('M');
        ASSERT_NE(glyph, nullptr);
        // Rasterised at the size it is drawn: one row of texels per pixel on the screen, and the
        // rasteriser's horizontal oversampling across.
        const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        const float across = static_cast<float>(font().ConfigData[0].OversampleH);
        EXPECT_NEAR((glyph->U1 - glyph->U0) * static_cast<float>(atlas.TexWidth), across * (glyph->X1 - glyph->X0), 0.01f);
        EXPECT_NEAR((glyph->V1 - glyph->V0) * static_cast<float>(atlas.TexHeight), glyph->Y1 - glyph->Y0, 0.01f);
        EXPECT_NEAR((glyph->Y1 - glyph->Y0) / heightBefore, zoom, 0.15f);
    }
    const int builds = app().editorFonts.builds();
    h.frames(3);
    EXPECT_EQ(app().editorFonts.builds(), builds) << "a zoom that stays builds no more atlases";
}

}  // namespace
