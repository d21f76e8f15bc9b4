// The file list by keyboard and in long folders: the selection and its keys, typed names, Tab
// between the path field, the list and the editor, the wheel and the scroll bar.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "crypto/DocumentCipher.h"
#include "documents/OpenDocument.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "support/UnlockedVaultTest.h"
#include "ui/Pictures.h"

namespace {

using Key = sf::Keyboard::Key;
const sf::Time frameStep = sf::seconds(1.f / 144.f);
const std::string masterKey = "List-keys-16byte";

DirectoryItem folder(std::string name) { return {std::move(name), ItemKind::Folder}; }
DirectoryItem file(std::string name) { return {std::move(name), ItemKind::File}; }

std::string numbered(const char* prefix, std::size_t i, const char* ending) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05zu", i);
    return prefix + std::string(digits) + ending;
}

sf::Event keyWith(Key key, bool control = false, bool shift = false) {
    sf::Event e = FrameHarness::keyEvent(key, true);
    e.key.control = control;
    e.key.shift = shift;
    return e;
}

// The unlocked vault showing "/" (a few folders and songs; songs open with their program, which the
// shell records), the list with the keyboard.
class FileListKeysTest : public UnlockedVaultTest {
protected:
    FileListKeysTest() : UnlockedVaultTest(masterKey) {}

    void SetUp() override {
        h.drives.drives = {{"/", "", 1u << 30, 1u << 29}};
        std::vector<DirectoryItem> root = {folder(".."), folder("alpha"), folder("Beta")};
        for (std::size_t i = 0; i < 17; ++i) root.push_back(file(numbered("c", i, ".mp3")));
        h.directories.folders["/"] = root;
        h.directories.folders["/alpha/"] = {folder(".."), file("inner.mp3")};
        h.directories.folders["/alpha/../"] = root;
        show("/");
        app().browser.keyboardFocus.set(FocusPlace::fileList);
    }

    FileListPanel& list() { return app().fileListPanel; }

    void show(const std::string& path) {
        app().browser.pathText = path;
        app().browser.pathChanged = true;
        h.advance(frameStep);
        h.frame({h.pointerEvent()});
        h.frames(1);
        ASSERT_FALSE(list().entries.empty()) << path;
    }

    // Each press in a frame of its own, held there, released in the next.
    void keys(const std::vector<sf::Event>& presses) {
        for (const sf::Event& press : presses) {
            h.input.keys.insert(press.key.code);
            h.advance(frameStep);
            h.frame({press});
            h.input.keys.erase(press.key.code);
            h.advance(frameStep);
            h.frame({FrameHarness::keyEvent(press.key.code, false)});
        }
    }
    void keys(std::initializer_list<Key> presses) {
        std::vector<sf::Event> events;
        for (Key key : presses) events.push_back(keyWith(key));
        keys(events);
    }

    [[nodiscard]] long selectedRow() { return list().selected ? static_cast<long>(*list().selected) : -1; }
    [[nodiscard]] std::size_t top() { return FileListPanel::topRow(app().browser.fileScroll); }
    [[nodiscard]] std::string selectedName() { return list().selected ? list().entries[*list().selected].name : ""; }
};

// Where a case's row lands: rows + pages * (rows the list shows); -1 none.
struct Place {
    long rows, pages;
};

TEST_F(FileListKeysTest, KeysMoveTheSelectionAndKeepItInView) {
    const long n = static_cast<long>(list().entries.size());
    const long v = static_cast<long>(list().visibleRows());
    ASSERT_GT(n, 2 * v + 1) << "the folder must span more than two screens";
    const struct {
        const char* label;
        std::vector<Key> presses;
        Place selected, top;
    } cases[] = {
        {"down from none: the first row in view", {Key::Down}, {0, 0}, {0, 0}},
        {"up from none: the last row in view", {Key::Up}, {-1, 1}, {0, 0}},
        {"down three times", {Key::Down, Key::Down, Key::Down}, {2, 0}, {0, 0}},
        {"never above the first", {Key::Down, Key::Up, Key::Up}, {0, 0}, {0, 0}},
        {"down past the view scrolls one row", std::vector<Key>(static_cast<std::size_t>(v + 1), Key::Down), {0, 1}, {1, 0}},
        {"end", {Key::End}, {n - 1, 0}, {n, -1}},
        {"never below the last", {Key::End, Key::Down}, {n - 1, 0}, {n, -1}},
        {"home", {Key::End, Key::Home}, {0, 0}, {0, 0}},
        {"page down from none: the last in view", {Key::PageDown}, {-1, 1}, {0, 0}},
        {"page down twice", {Key::PageDown, Key::PageDown}, {-1, 2}, {0, 1}},
        {"page up from the end", {Key::End, Key::PageUp}, {n - 1, -1}, {n - 1, -1}},
        {"page up never above the first", {Key::Down, Key::PageUp}, {0, 0}, {0, 0}},
        {"page down never below the last", {Key::End, Key::PageDown}, {n - 1, 0}, {n, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        list().selected.reset();
        app().browser.fileScroll = 0;
        keys(std::vector<sf::Event>());
        for (Key key : c.presses) keys({key});
        EXPECT_EQ(selectedRow(), c.selected.rows + c.selected.pages * v);
        EXPECT_EQ(static_cast<long>(top()), c.top.rows + c.top.pages * v);
        ASSERT_TRUE(list().selected.has_value());
        // The selected row is in view: its box meets the list's area and is not cut by its foot.
        const sf::FloatRect box = list().entries[*list().selected].selectBox.getGlobalBounds();
        const sf::FloatRect area = list().viewport.getGlobalBounds();
        EXPECT_LT(box.top, area.top + area.height - box.height / 2.f);
        EXPECT_GT(box.top + box.height, area.top);
    }
    // With Control or Alt the arrows are someone else's (the editor's zoom); nothing moves.
    list().selected.reset();
    keys({keyWith(Key::Down, true), keyWith(Key::End, true)});
    EXPECT_EQ(selectedRow(), -1);
    // Without the keyboard the list reads no key.
    app().browser.keyboardFocus.set(FocusPlace::pathField);
    keys({Key::Down});
    EXPECT_EQ(selectedRow(), -1);
}

TEST_F(FileListKeysTest, TheSelectionIsDrawnApartFromThePointersBox) {
    h.moveTo(h.pointOverNothing());
    keys({Key::Down, Key::Down, Key::Down});
    ASSERT_EQ(selectedRow(), 2);
    const sf::FloatRect box = list().entries[2].selectBox.getGlobalBounds();
    // Pixels of row 2's box that are clearly blue, and those that differ from another picture.
    const auto blue = [&](const sf::Image& image) {
        int count = 0;
        for (auto y = static_cast<unsigned>(box.top); y < static_cast<unsigned>(box.top + box.height); ++y)
            for (auto x = static_cast<unsigned>(box.left); x < static_cast<unsigned>(box.left + box.width); ++x) {
                const sf::Color c = image.getPixel(x, y);
                if (c.b > c.r + 60 && c.b > 120) ++count;
            }
        return count;
    };
    const auto differing = [&](const sf::Image& a, const sf::Image& b) {
        int count = 0;
        for (auto y = static_cast<unsigned>(box.top); y < static_cast<unsigned>(box.top + box.height); ++y)
            for (auto x = static_cast<unsigned>(box.left); x < static_cast<unsigned>(box.left + box.width); ++x) {
                if (a.getPixel(x, y) != b.getPixel(x, y)) ++count;
            }
        return count;
    };
    h.advance(sf::seconds(2.f));
    const sf::Image focused = h.captureFrame({h.pointerEvent()});
    app().browser.keyboardFocus.set(FocusPlace::pathField);
    h.frames(1);
    const sf::Image unfocused = h.captureFrame({h.pointerEvent()});
    list().selected.reset();
    const sf::Image none = h.captureFrame({h.pointerEvent()});
    h.moveTo(FrameHarness::centreOf(list().entries[2].selectBox));
    const sf::Image hovered = h.captureFrame({h.pointerEvent()});
    const int area = static_cast<int>(box.width * box.height);
    EXPECT_GT(blue(focused), blue(none) + area / 10) << "a blue box while the list has the keys";
    EXPECT_GT(differing(unfocused, none), area / 10) << "still drawn without the keys";
    EXPECT_LT(blue(unfocused), blue(focused) / 2) << "and no longer blue";
    EXPECT_GT(differing(focused, hovered), area / 10) << "the pointer's box is another";
}

TEST_F(FileListKeysTest, EnterActsAsAClickAndWithoutASelectionRescans) {
    int scans = h.drives.scans;
    keys({Key::Enter});
    EXPECT_EQ(h.drives.scans, scans + 1) << "no row selected: Enter rescans as before";
    // A song opens with its program, as its click does.
    keys({Key::End, Key::Enter});
    ASSERT_EQ(h.shell.calls.size(), 1u);
    EXPECT_EQ(h.shell.calls[0].name, list().entries.back().name);
    EXPECT_EQ(h.drives.scans, scans + 1) << "Enter on a row is no rescan";
    // F5 rescans whatever is selected.
    keys({Key::F5});
    EXPECT_EQ(h.drives.scans, scans + 2);
    // A folder is entered; the new listing has no selection.
    keys({Key::Home, Key::Down, Key::Enter});
    EXPECT_EQ(app().browser.pathText, Paths::asFolder(Paths::join("/", "alpha")));
    h.frames(1);
    EXPECT_EQ(list().entries.size(), 2u);
    EXPECT_EQ(selectedRow(), -1);
    // Backspace goes up through ".." and selects the folder it left.
    keys({Key::BackSpace});
    h.frames(1);
    EXPECT_EQ(app().browser.pathText, "/alpha/../");
    EXPECT_EQ(selectedName(), "alpha");
    EXPECT_EQ(app().browser.fileScroll, 0);
}

TEST_F(FileListKeysTest, BackspaceWithoutAParentRowDoesNothing) {
    h.directories.folders["/top/"] = {file("a.mp3"), file("b.mp3")};
    show("/top/");
    keys({Key::Down, Key::BackSpace});
    h.frames(1);
    EXPECT_EQ(app().browser.pathText, "/top/");
    EXPECT_EQ(selectedName(), "a.mp3");
}

TEST_F(FileListKeysTest, TypedLettersSelectTheFirstNameTheyBeginWithinASecond) {
    const struct {
        const char* label;
        std::vector<std::string> typed;  // one frame each, a quarter second apart
        const char* selected;
    } cases[] = {
        {"a letter", {"b"}, "Beta"},
        {"any case", {"BE"}, "Beta"},
        {"letters typed together go on", {"c", "00001"}, "c00001.mp3"},
        {"letters with no match keep the selection", {"al", "x"}, "alpha"},
        {"the same letter again steps through its names", {"c", "c", "c"}, "c00002.mp3"},
        {"round the end", {"a", "a"}, "alpha"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        list().selected.reset();
        h.advance(sf::seconds(2.f));  // a new name
        for (const std::string& typed : c.typed) {
            h.type(typed);
            h.advance(sf::seconds(0.25f));
        }
        EXPECT_EQ(selectedName(), c.selected);
    }
    // After a pause of more than a second the typing starts a new name.
    h.advance(sf::seconds(2.f));
    h.type("c000");
    h.advance(sf::seconds(1.1f));
    h.type("1");
    EXPECT_EQ(selectedName(), "c00000.mp3") << "\"1\" alone matches nothing; the selection stays";
    h.advance(sf::seconds(2.f));
    h.type("c0001");
    h.advance(sf::seconds(0.9f));
    h.type("6");
    EXPECT_EQ(selectedName(), "c00016.mp3");
    // The row typed to is kept in view.
    EXPECT_GT(app().browser.fileScroll, -static_cast<std::int32_t>(list().entries.size()) * FileListPanel::scrollPitch);
    EXPECT_LE(top(), *list().selected);
    EXPECT_LT(*list().selected, top() + list().visibleRows());
}

TEST_F(FileListKeysTest, TabMovesBetweenThePathFieldTheListAndTheEditor) {
    KeyboardFocus& focus = app().browser.keyboardFocus;
    keys({Key::Tab});
    EXPECT_TRUE(focus.is(FocusPlace::pathField)) << "no editor open: round to the path field";
    EXPECT_TRUE(app().searchBar.active);
    EXPECT_EQ(app().searchBar.barSprite.getTexture(), &app().style.pictures.texture(Picture::searchFocused));
    EXPECT_FALSE(list().entries.empty()) << "Tab is no typing in the path field";
    // Typing goes to the path field now, not to the list.
    h.type("x");
    EXPECT_EQ(app().browser.pathText, "/x");
    EXPECT_EQ(selectedRow(), -1);
    app().browser.pathText = "/";
    app().browser.reloadListing = true;
    keys({keyWith(Key::Tab, false, true)});
    h.frames(1);
    EXPECT_TRUE(focus.is(FocusPlace::fileList));
    EXPECT_FALSE(app().searchBar.active);
    h.type("b");
    EXPECT_EQ(selectedName(), "Beta");

    // With a document open the editor is the third stop; Tab in it types a tab.
    const std::filesystem::path path = h.sandbox.path() / "notes.txt";
    std::string hex;
    ASSERT_TRUE(DocumentCipher::encryptChecked(std::array<unsigned char, 16>{}.data(), "text", hex, masterKey));
    writeFile(path, hex + "\n");
    std::string whyNot;
    ASSERT_TRUE(openEncryptedDocument(app().document.openDocument, path.string(), masterKey, app().session.DocumentIv,
                                      app().document.editorBuffer, whyNot));
    app().document.docTitle = "notes.txt";
    app().content.editorOpen = true;
    h.frames(2);
    EXPECT_TRUE(focus.is(FocusPlace::editor)) << "an opened document takes the keys";
    keys({keyWith(Key::Tab, true)});
    EXPECT_TRUE(focus.is(FocusPlace::pathField));
    EXPECT_FALSE(app().editorPanel.editor.focused());
    keys({Key::Tab, Key::Tab});
    EXPECT_TRUE(focus.is(FocusPlace::editor));
    h.frames(1);
    EXPECT_TRUE(app().editorPanel.editor.focused());
    EXPECT_EQ(app().document.editorBuffer.text(), "text") << "the Tab that led to the editor typed nothing";
    keys({Key::Tab});
    EXPECT_TRUE(focus.is(FocusPlace::editor));
    EXPECT_NE(app().document.editorBuffer.text().find('\t'), std::string::npos) << "Tab in the text types a tab";
    keys({keyWith(Key::Tab, true, true)});
    EXPECT_TRUE(focus.is(FocusPlace::fileList));
    EXPECT_FALSE(app().editorPanel.editor.focused());
    const std::string before = app().document.editorBuffer.text();
    keys({Key::Down});
    h.type("c");
    EXPECT_EQ(app().document.editorBuffer.text(), before) << "keys for the list reach no text";
    EXPECT_EQ(selectedName(), "c00000.mp3");
    // A click in the text gives it the keys back; a click on the path field takes them there.
    h.clickAt(h.editorTextPoint());
    EXPECT_TRUE(focus.is(FocusPlace::editor));
    h.clickAt(FrameHarness::centreOf(app().searchBar.barSprite));
    EXPECT_TRUE(focus.is(FocusPlace::pathField));
    EXPECT_FALSE(app().editorPanel.editor.focused());
    h.clickAt(h.rowPoint("alpha"));
    EXPECT_TRUE(focus.is(FocusPlace::fileList));
}

// A folder of 30,000 songs.
class LongListTest : public FileListKeysTest {
protected:
    static constexpr std::size_t count = 30000;
    void SetUp() override {
        h.drives.drives = {{"/", "", 1u << 30, 1u << 29}};
        std::vector<DirectoryItem> many;
        many.reserve(count);
        for (std::size_t i = 0; i < count; ++i) many.push_back(file(numbered("s", i, ".mp3")));
        h.directories.folders["/many/"] = std::move(many);
        show("/many/");
        ASSERT_EQ(list().entries.size(), count);
        app().browser.keyboardFocus.set(FocusPlace::fileList);
    }
    std::size_t lastTop() { return count - list().visibleRows(); }
    sf::Vector2f overList() { return FrameHarness::centreOf(list().viewport); }
    void wheel(float delta) {
        const sf::Vector2f at = overList();
        h.moveTo(at);
        h.advance(frameStep);
        h.frame({FrameHarness::wheelEvent(delta, static_cast<int>(at.x), static_cast<int>(at.y))});
    }
    void press(sf::Vector2f at) {
        h.moveTo(at);
        h.input.buttons.insert(sf::Mouse::Left);
        h.advance(frameStep);
        h.frame();
    }
    void release() {
        h.input.buttons.erase(sf::Mouse::Left);
        h.advance(frameStep);
        h.frame();
    }
};

TEST_F(LongListTest, EndReachesTheLastRowAndHomeTheFirst) {
    keys({Key::End});
    EXPECT_EQ(selectedName(), numbered("s", count - 1, ".mp3"));
    EXPECT_EQ(top(), lastTop());
    const sf::FloatRect track = list().scrollTrack.getGlobalBounds();
    const sf::FloatRect thumb = list().scrollThumb.getGlobalBounds();
    EXPECT_FLOAT_EQ(thumb.top + thumb.height, track.top + track.height) << "the thumb at the track's foot";
    keys({Key::Home});
    EXPECT_EQ(top(), 0u);
    EXPECT_FLOAT_EQ(list().scrollThumb.getGlobalBounds().top, track.top);
}

TEST_F(LongListTest, TheWheelMovesAThirdOfTheViewAndStopsAtTheEnds) {
    const std::size_t step = FileListPanel::wheelRows(list().visibleRows());
    EXPECT_EQ(step, std::max<std::size_t>(1, list().visibleRows() / 3));
    wheel(1.f);
    EXPECT_EQ(top(), 0u) << "never above the first row";
    wheel(-1.f);
    EXPECT_EQ(top(), step);
    wheel(1.f);
    EXPECT_EQ(top(), 0u);
    // The end, in as many notches as the rows past the view need, and no further.
    const std::size_t notches = (lastTop() + step - 1) / step;
    for (std::size_t i = 0; i + 1 < notches; ++i) {
        std::int32_t scroll = app().browser.fileScroll;
        list().scroll(app().frame(), -1, scroll);
        app().browser.fileScroll = scroll;
    }
    EXPECT_LT(top(), lastTop());
    wheel(-1.f);
    EXPECT_EQ(top(), lastTop());
    wheel(-1.f);
    EXPECT_EQ(top(), lastTop());
    // Over the bar the wheel moves the list too; beside the list it does not.
    const sf::Vector2f onBar = FrameHarness::centreOf(list().scrollTrack);
    h.moveTo(onBar);
    h.advance(frameStep);
    h.frame({FrameHarness::wheelEvent(1.f, static_cast<int>(onBar.x), static_cast<int>(onBar.y))});
    EXPECT_EQ(top(), lastTop() - step);
    h.moveTo({600.f, onBar.y});
    h.advance(frameStep);
    h.frame({FrameHarness::wheelEvent(1.f, 600, static_cast<int>(onBar.y))});
    EXPECT_EQ(top(), lastTop() - step);
}

TEST_F(LongListTest, TheThumbDragsTheListAndAPressInTheTrackPages) {
    const sf::FloatRect track = list().scrollTrack.getGlobalBounds();
    ASSERT_GT(track.height, 60.f);
    const float x = track.left + track.width / 2.f;
    // Grabbed at its middle, dragged to the track's foot: the end.
    const sf::FloatRect thumb = list().scrollThumb.getGlobalBounds();
    press({x, thumb.top + thumb.height / 2.f});
    EXPECT_TRUE(list().barDragged());
    EXPECT_EQ(top(), 0u) << "grabbing moves nothing";
    h.moveTo({x, track.top + track.height + 50.f});
    EXPECT_EQ(top(), lastTop());
    // Back to the middle of the track: about the middle of the list.
    h.moveTo({x, track.top + track.height / 2.f});
    EXPECT_NEAR(static_cast<double>(top()), lastTop() / 2.0, lastTop() * 0.01);
    release();
    EXPECT_FALSE(list().barDragged());
    const std::size_t middle = top();
    h.moveTo({x, track.top + track.height + 50.f});
    EXPECT_EQ(top(), middle) << "released: the pointer no longer drags";
    EXPECT_TRUE(h.shell.calls.empty()) << "a press on the bar opens no row";

    // A press in the track below the thumb pages down, above it up.
    const std::size_t page = list().visibleRows();
    press({x, track.top + track.height - 2.f});
    release();
    EXPECT_EQ(top(), middle + page);
    press({x, track.top + 2.f});
    release();
    EXPECT_EQ(top(), middle);
    EXPECT_TRUE(h.shell.calls.empty());
}

TEST_F(LongListTest, PressesNearTheBarReachEitherTheRowOrTheBarNeverBoth) {
    // The pointer's hit box spans one pixel left of it to six right; rows end at x 268, the bar
    // spans [269, 275). Whole pixels map to coordinates to within rounding, so the table keeps a
    // pixel off each edge; every pixel between is the row's, the bar's or neither, never both.
    const float y = FileListPanel::boxTop(3, 0) + 17.f;
    const struct {
        float x;
        bool row, bar;
    } cases[] = {
        {200.f, true, false}, {262.f, true, false}, {265.f, false, true},
        {272.f, false, true}, {274.f, false, true}, {277.f, false, false},
    };
    const auto pressAt = [&](float x, bool& row, bool& bar) {
        app().browser.fileScroll = 0;
        h.shell.calls.clear();
        press({x, y});
        release();
        row = !h.shell.calls.empty();
        bar = top() != 0;
        if (bar) {
            EXPECT_EQ(top(), list().visibleRows()) << "a press in the track below the thumb pages";
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        bool row = false, bar = false;
        pressAt(c.x, row, bar);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(bar, c.bar);
    }
    for (float x = 258.f; x <= 280.f; x += 1.f) {
        SCOPED_TRACE(x);
        bool row = false, bar = false;
        pressAt(x, row, bar);
        EXPECT_FALSE(row && bar);
    }
}

}  // namespace
