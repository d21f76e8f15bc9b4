#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "browser/DrivePanel.h"
#include "crypto/DocumentCipher.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "support/UnlockedVaultTest.h"

namespace {

using Key = sf::Keyboard::Key;
const sf::Time frameStep = sf::seconds(1.f / 144.f);
const std::string masterKey = "Vault-key-123456";
const unsigned char zeroIv[16] = {};

std::uint64_t gib(double amount) { return static_cast<std::uint64_t>(amount * 1073741824.0); }

sf::String utf8(const std::string& text) { return sf::String::fromUtf8(text.begin(), text.end()); }

DirectoryItem folder(std::string name) { return {std::move(name), ItemKind::Folder}; }
DirectoryItem file(std::string name) { return {std::move(name), ItemKind::File}; }
DirectoryItem program(std::string name) { return {std::move(name), ItemKind::File, true}; }
DirectoryItem special(std::string name) { return {std::move(name), ItemKind::Other}; }

// Unlocked vault with two readable volumes and one whose sizes can't be read.
class BrowserTest : public UnlockedVaultTest {
protected:
    BrowserTest() : UnlockedVaultTest(masterKey) {}

    void SetUp() override {
        h.drives.drives = {
            {"/", "", gib(931.5), gib(465.75)},
            {"/media/usb/", "Backup Disk", gib(1863.016), 0},
            {"/mnt/cd/", "Disc", 0, 0, false, true},
        };
        // Shown sorted: a.txt, b.mp3, docs.
        h.directories.folders["/"] = {file("b.mp3"), folder("docs"), file("a.txt")};
        rescan();
        h.frames(1);
    }

    DrivePanel& drives() { return *app().drivePanel; }
    FileListPanel& list() { return app().fileListPanel; }

    // A rescan asked for is done at the end of the frame.
    void rescan() {
        app().requests.rescanDrives = true;
        h.advance(frameStep);
        h.frame({FrameHarness::mouseMoveEvent(h.input.mouse.x, h.input.mouse.y)});
    }

    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const FileEntry& e : list().entries) out.push_back(e.name);
        return out;
    }

    // One frame with the left button down after waiting; the button stays down.
    void press(sf::Time wait = sf::seconds(0.35f)) {
        h.input.buttons.insert(sf::Mouse::Left);
        h.advance(wait);
        h.frame();
    }
    void release() {
        h.input.buttons.erase(sf::Mouse::Left);
        h.advance(frameStep);
        h.frame();
    }
    void clickAt(sf::Vector2f point) {
        h.moveTo(point);
        press();
        release();
    }

    sf::Vector2f tileCentre(std::size_t i) { return FrameHarness::centreOf(app().driveTiles[i].hitRect); }

    void chooseDrive(std::size_t i) {
        h.moveTo(tileCentre(i));  // the draw puts the highlight on the hovered tile
        press();
        release();
    }

    void wheel(float delta, sf::Vector2f at) {
        h.moveTo(at);
        h.advance(frameStep);
        h.frame({FrameHarness::wheelEvent(delta, static_cast<int>(at.x), static_cast<int>(at.y))});
    }

    // White text pixels in the area of row r's name.
    bool rowTextDrawn(const sf::Image& image, std::size_t r) {
        const int top = static_cast<int>(list().entries[r].displayText.getPosition().y);
        for (unsigned y = static_cast<unsigned>(std::max(top, 0)); y < static_cast<unsigned>(top + 22); ++y)
            for (unsigned x = 70; x < 265; ++x) {
                const sf::Color c = image.getPixel(x, y);
                if (c.r > 200 && c.g > 200 && c.b > 200) return true;
            }
        return false;
    }
};

TEST_F(BrowserTest, ScanBuildsOneTilePerReadableVolumeAndReportsEveryRoot) {
    StreamCapture out(std::cout);
    rescan();
    h.frames(1);
    const std::string lines = out.text();
    EXPECT_EQ(countOf(lines, "Restarting disk scan...\n"), 1u);
    for (const char* root : {"/", "/media/usb/", "/mnt/cd/"}) {
        EXPECT_EQ(countOf(lines, std::string("Found drive: ") + root + "\n"), 1u) << root;
    }
    // "/", "/media/usb/", "/mnt/cd/", each with a terminator, and the list's own.
    EXPECT_EQ(countOf(lines, "Drives buffer length: 24\n"), 1u) << lines;
    EXPECT_EQ(countOf(lines, "Drives found: 3\n"), 1u);

    // The unreadable volume is left out everywhere.
    ASSERT_EQ(drives().drives.size(), 2u);
    EXPECT_EQ(app().driveTiles.size(), 2u);
    EXPECT_EQ(drives().countText.getString(), "Drives: 2");
    EXPECT_EQ(drives().drives[0].caption, "Local Disk (/)");
    EXPECT_EQ(drives().drives[1].caption, "Backup Disk (/media/usb/)");
    EXPECT_EQ(drives().drives[0].sizes, "Total Size: 931.500 GB\nFree Size: 465.750 GB\nUsed Size: 465.750 GB");
    EXPECT_EQ(drives().drives[1].sizes, "Total Size: 1863.01 GB\nFree Size: 0.00000 GB\nUsed Size: 1863.01 GB");
}

TEST_F(BrowserTest, SizeFieldsAndCaptionSizes) {
    const struct {
        float gib;
        const char* text;
    } sizes[] = {{931.5f, "931.500"}, {1863.016f, "1863.01"}, {0.5f, "0.50000"}, {12345.75f, "12345.7"},
                 {123456.7f, "123456."}, {0.f, "0.00000"}};
    for (const auto& c : sizes) EXPECT_EQ(sizeField(c.gib), c.text) << c.gib;

    // Caption "label (/)": the label plus four characters.
    const struct {
        std::string label;
        unsigned characterSize;
    } captions[] = {
        {std::string(15, 'a'), 16},
        {std::string(16, 'a'), 13},
        {std::string(35, 'a'), 13},
        {std::string(36, 'a'), 10},
        // characters, not bytes: 15 two-byte letters still make 19 characters
        {[] { std::string s; for (int i = 0; i < 15; ++i) s += "\xC3\xA9"; return s; }(), 16},
    };
    for (const auto& c : captions) {
        SCOPED_TRACE(c.label);
        h.drives.drives = {{"/", c.label, gib(10), gib(5)}};
        rescan();
        h.frames(1);
        EXPECT_EQ(drives().labelText.getCharacterSize(), c.characterSize);
    }
}

TEST_F(BrowserTest, UsageBarsGrowDuringTheFirstSecondOnly) {
    rescan();  // the animation clock starts with the new panel
    const auto barWidth = [this](std::size_t i) { return drives().drives[i].usageBar.getSize().x; };
    const sf::Color barColour(26, 188, 156, 255);
    const sf::Color background(49, 64, 70, 255);

    h.frames(1, sf::seconds(0.5f));  // 0.5 s after the rescan frame
    EXPECT_NEAR(barWidth(0), 135.f * 0.5f * 0.5f, 0.01f);
    EXPECT_NEAR(barWidth(1), 135.f * 0.5f, 0.01f);
    EXPECT_EQ(drives().drives[0].usageBar.getFillColor(), barColour);
    EXPECT_EQ(app().driveTiles[1].rightCap.getFillColor(), background);

    h.frames(1, sf::seconds(0.5f));  // exactly one second
    EXPECT_NEAR(barWidth(0), 67.5f, 0.01f);
    EXPECT_NEAR(barWidth(1), 135.f, 0.01f);
    h.frames(3, sf::seconds(0.5f));
    EXPECT_NEAR(barWidth(0), 67.5f, 0.01f);
    EXPECT_NEAR(barWidth(1), 135.f, 0.01f);
    // A full volume's bar reaches its right cap; a half-full one doesn't.
    EXPECT_EQ(app().driveTiles[1].rightCap.getFillColor(), barColour);
    EXPECT_EQ(app().driveTiles[0].rightCap.getFillColor(), background);
    EXPECT_EQ(app().driveTiles[0].leftCap.getFillColor(), barColour);
    EXPECT_EQ(app().driveTiles[1].hitRect.getPosition(), sf::Vector2f(10.f, 225.f));
}

TEST_F(BrowserTest, ChoosingADriveListsItsRootOffTheFrame) {
    app().browser.fileScroll = -72;
    h.moveTo(tileCentre(0));
    press();
    // Read on the helper thread from this frame on; shown by the first frame after its answer.
    EXPECT_EQ(app().browser.pathText, "/");
    EXPECT_TRUE(list().entries.empty());
    EXPECT_EQ(list().listing.path(), "/");
    h.frames(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt", "b.mp3", "docs"}));
    EXPECT_EQ(app().browser.entryCount, 3);
    EXPECT_FALSE(app().browser.pathChanged);
    EXPECT_FALSE(app().browser.reloadListing);
    EXPECT_EQ(app().browser.fileScroll, 0);
    EXPECT_EQ(list().counterText.getString(), "Files: 3");
    // Behind the frame's priority, so a long listing never slows the frame down.
    EXPECT_EQ(h.directories.foregroundListings(), 0);
    release();
    // The path field shows the new path once it handles an event.
    h.frame({h.pointerEvent()});
    EXPECT_EQ(app().searchBar.barText.getString(), "/");

    // Window of 815 pixels: list area 270 x 255 from y 380, counter at y 665.
    EXPECT_EQ(list().viewport.getSize(), sf::Vector2f(270.f, 255.f));
    EXPECT_EQ(list().viewport.getPosition(), sf::Vector2f(5.f, 380.f));
    EXPECT_EQ(list().counterText.getPosition(), sf::Vector2f(10.f, 665.f));
}

TEST_F(BrowserTest, DriveChoiceIsOncePerPressHoweverLongItIsHeld) {
    h.moveTo(tileCentre(0));
    const std::size_t before = h.directories.requests.size();
    // Held for 0.7 s in steps of 0.1 s, then a second press.
    h.input.buttons.insert(sf::Mouse::Left);
    h.frames(7, sf::seconds(0.1f));
    EXPECT_EQ(h.directories.requests.size() - before, 1u);
    release();
    press();
    release();
    EXPECT_EQ(h.directories.requests.size() - before, 2u);
}

TEST_F(BrowserTest, DriveListScrollsByOneTilePerNotchAndClipsToItsViewport) {
    const sf::Vector2f overDrives = FrameHarness::centreOf(app().drivePanel->viewport);
    wheel(1.f, overDrives);
    EXPECT_EQ(app().browser.driveScroll, 0);  // never above the first tile
    wheel(-1.f, overDrives);
    EXPECT_EQ(app().browser.driveScroll, -24);
    EXPECT_EQ(app().driveTiles[0].hitRect.getPosition().y, -15.f);
    EXPECT_EQ(app().driveTiles[1].hitRect.getPosition().y, 105.f);

    // Tile 0 lies above the viewport now: not clickable. Tile 1 took its place.
    ASSERT_LT(tileCentre(0).y, app().drivePanel->viewport.getPosition().y);
    clickAt(tileCentre(0));
    EXPECT_EQ(app().browser.pathText, "");
    h.directories.folders["/media/usb/"] = {file("photo.png")};
    clickAt(tileCentre(1));
    EXPECT_EQ(app().browser.pathText, "/media/usb/");

    wheel(-1.f, overDrives);
    wheel(-1.f, overDrives);
    EXPECT_EQ(app().browser.driveScroll, -72);  // no lower bound
    wheel(1.f, overDrives);
    EXPECT_EQ(app().browser.driveScroll, -48);
    wheel(-1.f, {600.f, 200.f});  // over neither list
    EXPECT_EQ(app().browser.driveScroll, -48);
    EXPECT_EQ(app().browser.fileScroll, 0);
}

TEST_F(BrowserTest, FileListScrollsByAThirdOfItsViewAndLeftControlDefersTheNotch) {
    for (int i = 0; i < 30; ++i) h.directories.folders["/"].push_back(file("song" + std::to_string(100 + i) + ".mp3"));
    chooseDrive(0);
    ASSERT_EQ(list().entries.size(), 33u);
    const auto notch = static_cast<std::int32_t>(FileListPanel::wheelRows(list().visibleRows())) * FileListPanel::scrollPitch;
    const sf::Vector2f overFiles = FrameHarness::centreOf(list().viewport);
    wheel(1.f, overFiles);
    EXPECT_EQ(app().browser.fileScroll, 0);
    wheel(-1.f, overFiles);
    wheel(-1.f, overFiles);
    EXPECT_EQ(app().browser.fileScroll, -2 * notch);
    wheel(1.f, overFiles);
    EXPECT_EQ(app().browser.fileScroll, -notch);
    EXPECT_EQ(app().browser.driveScroll, 0);

    h.input.keys.insert(Key::LControl);
    wheel(-1.f, overFiles);
    EXPECT_EQ(app().browser.fileScroll, -notch);
    h.advance(frameStep);
    h.frame({FrameHarness::mouseMoveEvent(static_cast<int>(overFiles.x), static_cast<int>(overFiles.y))});
    EXPECT_EQ(app().browser.fileScroll, -notch);
    h.input.keys.erase(Key::LControl);
    h.advance(frameStep);
    h.frame({FrameHarness::mouseMoveEvent(static_cast<int>(overFiles.x), static_cast<int>(overFiles.y))});
    EXPECT_EQ(app().browser.fileScroll, -2 * notch);
}

TEST_F(BrowserTest, OnlyRowsWhoseBoxMeetsTheListAreaAreClickable) {
    chooseDrive(0);
    const auto scroll = -static_cast<std::int32_t>(FileListPanel::rowPitch);
    app().browser.fileScroll = scroll;  // row 0's box lies above the area; row 1's is partly inside
    const float top = list().viewport.getPosition().y;
    ASSERT_LT(FileListPanel::boxTop(1, scroll) + 3.f, top) << "the row 1 click must fall above the area";
    const float x = FrameHarness::centreOf(list().viewport).x;
    clickAt({x, FileListPanel::boxTop(0, scroll) + 19.f});
    EXPECT_TRUE(h.shell.calls.empty());
    EXPECT_EQ(app().document.docTitle, "");  // row 0 (a.txt) was not opened
    clickAt({x, FileListPanel::boxTop(1, scroll) + 3.f});
    ASSERT_EQ(h.shell.calls.size(), 1u);
    EXPECT_EQ(h.shell.calls[0].name, "b.mp3");
    clickAt({x, FileListPanel::boxTop(2, scroll) + 3.f});
    EXPECT_EQ(app().browser.pathText, Paths::asFolder(Paths::join("/", "docs")));
}

TEST_F(BrowserTest, ClassifiesEntriesAndPicksIcons) {
    const IconSet& icons = app().iconSet;
    const auto frameOf = [&](IconRole role) {
        sf::Sprite icon;
        icons.put(icon, role);
        return icon.getTextureRect();
    };
    // Every role has a frame of its own on the one sheet.
    const IconRole roles[] = {IconRole::Folder, IconRole::Up,    IconRole::Audio, IconRole::Program, IconRole::Text,
                              IconRole::Table,  IconRole::Video, IconRole::Image, IconRole::Document};
    for (const IconRole a : roles) {
        for (const IconRole b : roles) {
            if (a != b) {
                EXPECT_NE(frameOf(a), frameOf(b)) << static_cast<int>(a) << " " << static_cast<int>(b);
            }
        }
    }
    const struct {
        DirectoryItem item;
        const char* typeLabel;  // null: not listed
        IconRole icon;  // when listed
    } cases[] = {
        {folder("."), nullptr, IconRole::Folder},
        {folder(".."), "Folder", IconRole::Up},
        {folder("docs"), "Folder", IconRole::Folder},
        {folder("folder.txt"), "Folder", IconRole::Folder},  // a folder: its icon is a folder's, whatever its name
        {folder("odd.."), "Folder", IconRole::Folder},
        {file("song.mp3.lnk"), "Shortcut", IconRole::Program},  // the icon goes by the kind, as the type
        {file("a.mp3"), "Audio", IconRole::Audio},
        {file("a.wav"), "Audio", IconRole::Audio},
        {file("p.png"), "Image", IconRole::Image},
        {file("p.jpg"), "Image", IconRole::Image},
        {file("setup.exe"), "App", IconRole::Program},
        {file("notes.txt"), "Txt", IconRole::Text},
        {file("page.html"), "Txt", IconRole::Text},
        {file("style.css"), "Txt", IconRole::Text},
        {file("clip.mp4.txt"), "Txt", IconRole::Text},
        {file("list.csv"), "Csv", IconRole::Table},
        {file("movie.mp4"), "Video", IconRole::Video},
        {file("site.url"), "Url", IconRole::Program},
        {file("report.pdf"), "Document", IconRole::Document},
        {file("letter.docx"), "Document", IconRole::Document},
        {file("photo.jpeg"), "Image", IconRole::Image},
        {file("song.flac"), "Audio", IconRole::Audio},
        {file("clip.mkv"), "Video", IconRole::Video},
        // Endings whatever their case, as cameras and Windows machines write them.
        {file("DSC0001.JPG"), "Image", IconRole::Image},
        {file("Photo.Png"), "Image", IconRole::Image},
        {file("NOTES.TXT"), "Txt", IconRole::Text},
        {file("Page.HTML"), "Txt", IconRole::Text},
        {file("setup.EXE"), "App", IconRole::Program},
        {file("X.LNK"), "Shortcut", IconRole::Program},
        {file("Song.Mp3.lnk"), "Shortcut", IconRole::Program},
        {file("VOICE.WAV"), "Audio", IconRole::Audio},
        {file("LIST.CSV"), "Csv", IconRole::Table},
        {file("CLIP.MP4"), "Video", IconRole::Video},
        {file("Site.Url"), "Url", IconRole::Program},
        {file("readme.md"), nullptr, IconRole::Folder},
        {file("archive.zip"), nullptr, IconRole::Folder},
        {file("a.txt.bak"), nullptr, IconRole::Folder},
        {file("txt"), nullptr, IconRole::Folder},
        {file("trailing."), nullptr, IconRole::Folder},
        {file("trailing.."), nullptr, IconRole::Folder},
        // Programs carry no ending: an executable file without a listed one is "App", and its
        // icon goes by that type, not by what its name happens to contain.
        {program("tool"), "App", IconRole::Program},
        {program("report.txt.sh"), "App", IconRole::Program},
        {program("Install.EXE"), "App", IconRole::Program},
        {program("run.exe"), "App", IconRole::Program},
        {program("script.txt"), "Txt", IconRole::Text},  // a listed ending decides first
        // Files from USB sticks and Windows shares often carry execute bits: a document or a
        // picture is still what its ending says.
        {program("report.pdf.txt"), "Txt", IconRole::Text},
        {program("REPORT.PDF"), "Document", IconRole::Document},
        {program("photo.jpg"), "Image", IconRole::Image},
        // Neither folders nor regular files (FIFOs, sockets, devices, broken links): never listed.
        {special("pipe.txt"), nullptr, IconRole::Folder},
        {special("zero.csv"), nullptr, IconRole::Folder},
        {special("device"), nullptr, IconRole::Folder},
        {[] { DirectoryItem i = special("broken.exe"); i.executable = true; return i; }(), nullptr, IconRole::Folder},
    };
    std::vector<DirectoryItem> items;
    for (const auto& c : cases) items.push_back(c.item);
    h.directories.folders["/"] = items;
    chooseDrive(0);

    std::map<std::string, const FileEntry*> rows;
    for (const FileEntry& e : list().entries) EXPECT_TRUE(rows.emplace(e.name, &e).second) << "twice: " << e.name;
    std::size_t listed = 0;
    int counted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.name);
        const auto row = rows.find(c.item.name);
        if (c.typeLabel == nullptr) {
            EXPECT_EQ(row, rows.end());
            continue;
        }
        ASSERT_NE(row, rows.end());
        EXPECT_STREQ(ruleOf(row->second->kind).typeLabel, c.typeLabel);
        EXPECT_EQ(row->second->icon.getTexture(), &app().style.pictures.texture(Picture::fileIcons));
        EXPECT_EQ(row->second->icon.getTextureRect(), frameOf(c.icon));
        ++listed;
        if (c.item.name != "..") ++counted;
    }
    EXPECT_EQ(listed, list().entries.size());
    EXPECT_EQ(app().browser.entryCount, counted);
}

// A folder that is there but can't be read says why, once however often it is tried again, and
// again when the reason changes; a path that leads nowhere (one still being typed) says nothing.
TEST_F(BrowserTest, AFolderThatCantBeListedSaysWhyOnce) {
    StreamCapture errors(std::cerr);
    const std::string locked = "/deep/locked/";
    h.directories.refusals[locked] = "Permission denied";
    app().browser.pathText = locked;
    app().browser.pathChanged = true;
    h.frames(5);
    EXPECT_EQ(app().status.message(), "Not listed: locked: Permission denied");
    EXPECT_EQ(app().status.tone(), StatusLine::Tone::failed);
    EXPECT_GT(std::count(h.directories.requests.begin(), h.directories.requests.end(), locked), 1);
    EXPECT_EQ(countOf(errors.text(), "Cannot list " + locked + ": Permission denied\n"), 1u);

    h.directories.refusals[locked] = "Input/output error";
    h.frames(3);
    EXPECT_EQ(app().status.message(), "Not listed: locked: Input/output error");
    EXPECT_EQ(countOf(errors.text(), "Cannot list "), 2u);

    app().status.done("earlier");
    app().browser.pathText = "/nowhere/";
    app().browser.pathChanged = true;
    h.frames(3);
    EXPECT_EQ(app().status.message(), "earlier");
    EXPECT_EQ(countOf(errors.text(), "Cannot list "), 2u);
    EXPECT_EQ(app().browser.entryCount, 0);
}

// Rows come "." and ".." first, then by name without regard to case, whatever order the
// system returns; "_" sorts after the letters, as capitals are compared.
TEST_F(BrowserTest, RowsAreSortedAndAProgramWithoutEndingStartsOnYes) {
    h.directories.folders["/bin/"] = {
        program("zsh"), folder(".."), program("Awk"), folder("."), file("notes.txt"), folder("B-folder"),
        folder("_private"), special("fifo.txt"), file("readme"), program("apt"), file("a.txt"),
    };
    app().browser.pathText = "/bin/";
    app().browser.pathChanged = true;
    h.frames(2);  // read, then shown
    const std::vector<std::string> sorted = {"..", "a.txt", "apt", "Awk", "B-folder", "notes.txt", "zsh", "_private"};
    EXPECT_EQ(names(), sorted);
    EXPECT_EQ(app().browser.entryCount, 7);
    h.frames(3);  // sorted once, when listed; the rows keep their order
    EXPECT_EQ(names(), sorted);
    EXPECT_EQ(h.directories.requests.back(), "/bin/");
    const std::size_t requests = h.directories.requests.size();

    // The drawn rows follow the list: row 2's text is apt's.
    EXPECT_EQ(list().entries[2].displayText.getString(), "apt");
    EXPECT_EQ(list().entries[2].displayText.getPosition().y, 377.f + 2 * 36.f);
    EXPECT_EQ(list().entries[2].kind, EntryKind::Executable);
    {
        sf::Sprite program;
        app().iconSet.put(program, IconRole::Program);
        EXPECT_EQ(list().entries[2].icon.getTextureRect(), program.getTextureRect());
    }

    app().content.editorOpen = true;
    app().browser.fileScroll = -36;
    h.frames(1);  // lays the rows out at the new scroll
    clickAt(h.rowPoint("apt"));
    ASSERT_TRUE(app().startDialog.isOpen());
    EXPECT_TRUE(h.shell.calls.empty());
    clickAt(FrameHarness::centreOf(app().startDialog.buttons[0]));
    ASSERT_EQ(h.shell.calls.size(), 1u);
    EXPECT_EQ(h.shell.calls[0].operation, "startProgram");
    EXPECT_EQ(h.shell.calls[0].directory, "/bin/");
    EXPECT_EQ(h.shell.calls[0].name, "apt");
    EXPECT_EQ(app().browser.fileScroll, 0);
    EXPECT_FALSE(app().content.editorOpen);
    EXPECT_EQ(h.directories.requests.size(), requests);  // starting a program lists nothing
}

TEST_F(BrowserTest, FoldersAreEnteredAndDotDotIsAppended) {
    const std::string docs = Paths::asFolder(Paths::join("/", "docs"));    // "/docs/"
    const std::string up = Paths::asFolder(Paths::join(docs, ".."));        // "/docs/../"
    h.directories.folders[docs] = {folder("."), folder(".."), folder("inner"), file("x.mp3")};
    h.directories.folders[up] = {folder("."), folder(".."), folder("docs")};
    chooseDrive(0);
    app().content.editorOpen = true;

    h.moveTo(h.rowPoint("docs"));
    press();
    // The new folder is read from this frame on and shown in the next.
    EXPECT_EQ(app().browser.pathText, docs);
    EXPECT_TRUE(list().entries.empty());
    EXPECT_EQ(app().browser.entryCount, 0);
    EXPECT_EQ(list().listing.path(), docs);
    EXPECT_FALSE(app().content.editorOpen);
    release();
    EXPECT_EQ(names(), (std::vector<std::string>{"..", "inner", "x.mp3"}));
    EXPECT_EQ(app().browser.entryCount, 2);

    clickAt(h.rowPoint(".."));
    EXPECT_EQ(app().browser.pathText, up);
    EXPECT_EQ(names(), (std::vector<std::string>{"..", "docs"}));
    EXPECT_EQ(app().browser.entryCount, 1);
}

TEST_F(BrowserTest, AFolderThatCantBeListedIsRetriedEveryFrame) {
    chooseDrive(0);
    const int countBefore = app().browser.entryCount;
    app().browser.pathText = "/gone/";
    app().browser.pathChanged = true;
    const std::size_t before = h.directories.requests.size();
    h.frames(3);
    EXPECT_EQ(h.directories.requests.size() - before, 3u);
    EXPECT_EQ(list().listing.path(), "/gone/") << "tried again";
    EXPECT_EQ(app().browser.entryCount, countBefore);

    h.directories.folders["/gone/"] = {file("back.txt")};
    h.frames(2);  // the last failure is tried again, then the answer is shown
    EXPECT_FALSE(app().browser.pathChanged);
    EXPECT_EQ(list().lastListedPath, "/gone/");
    EXPECT_EQ(names().back(), "back.txt");

    // A reload request keeps retrying as well, until the listing works.
    h.directories.failing = true;
    app().browser.reloadListing = true;
    h.frames(2);
    EXPECT_EQ(list().listing.path(), "/gone/") << "tried again";
    h.directories.failing = false;
    h.frames(2);
    EXPECT_FALSE(app().browser.reloadListing);

    // A path-change request ends once the path is the listed one again.
    app().browser.pathText = "/gone-too/";
    app().browser.pathChanged = true;
    h.frames(1);
    app().browser.pathText = "/gone/";
    const std::size_t settled = h.directories.requests.size();
    h.frames(3);
    EXPECT_EQ(h.directories.requests.size(), settled);
}

// A folder whose file system does not answer (a share whose server is gone) is read on a
// helper thread: the frames go on and the clocks keep their time; after the wait the list says
// so, the folder is not asked again, and its answer is still shown when it comes at last.
TEST_F(BrowserTest, AFolderThatDoesNotAnswerNeverHoldsTheFrame) {
    StreamCapture errors(std::cerr);
    const std::string docs = Paths::asFolder(Paths::join("/", "docs"));
    h.directories.folders[docs] = {folder(".."), file("late.txt")};
    h.directories.hold(docs);
    chooseDrive(0);
    app().clipboardEraseSeconds = 1;
    h.clipboard.contents = "copied";
    app().generatorPanel.copyPending = true;
    app().clipboardClock.restart();
    app().session.autoLockMinutes = 1;
    app().session.idleClock.restart();
    h.input.mouse = h.pixelOverNothing();

    clickAt(h.rowPoint("docs"));
    ASSERT_TRUE(h.directories.blockedWithin(docs, std::chrono::seconds(10)));
    const int framesBefore = ImGui::GetFrameCount();
    h.frames(18, sf::seconds(0.1f));  // 1.8 s after the click
    EXPECT_EQ(ImGui::GetFrameCount(), framesBefore + 18);
    EXPECT_EQ(h.clipboard.count("clear"), 1u) << "erased on time";
    EXPECT_TRUE(list().entries.empty());
    EXPECT_FALSE(list().notAnswering);

    h.frames(3, sf::seconds(0.1f));
    EXPECT_TRUE(list().notAnswering);
    EXPECT_EQ(app().status.message(), "Not answering: " + docs);
    EXPECT_EQ(app().status.tone(), StatusLine::Tone::failed);
    EXPECT_EQ(list().counterText.getString(), "Files: 0");
    // One row-sized line where the first row goes.
    const sf::Image image = h.captureFrame();
    int white = 0;
    for (unsigned y = 377; y < 399; ++y)
        for (unsigned x = 70; x < 265; ++x) {
            const sf::Color c = image.getPixel(x, y);
            white += c.r > 200 && c.g > 200 && c.b > 200 ? 1 : 0;
        }
    EXPECT_GT(white, 20);
    EXPECT_EQ(list().notAnsweringText.getString(), "Not answering");
    EXPECT_EQ(list().notAnsweringText.getPosition(), sf::Vector2f(70.f, 377.f));

    // A minute on: the vault locks on time, the folder was asked once, the line written once.
    h.frames(60, sf::seconds(1.f));
    EXPECT_EQ(app().session.stage, VaultStage::locked);
    EXPECT_EQ(std::count(h.directories.requests.begin(), h.directories.requests.end(), docs), 1);
    EXPECT_EQ(countOf(errors.text(), "Folder not answering: " + docs + "\n"), 1u);

    // The share answers after all: its rows are shown.
    app().session.stage = VaultStage::unlocked;
    app().session.idleClock.restart();
    h.directories.release(docs);
    h.frames(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"..", "late.txt"}));
    EXPECT_FALSE(list().notAnswering);
    EXPECT_EQ(app().status.message(), "Listed at last: " + docs);
}

// Of two requests, only the newer one's rows are ever shown, whichever answers first.
TEST_F(BrowserTest, OnlyTheNewestListingIsShown) {
    h.directories.folders["/old/"] = {file("old.txt")};
    h.directories.folders["/new/"] = {file("new.txt")};
    h.directories.folders["/quick/"] = {file("quick.txt")};
    const auto request = [this](const std::string& path) {
        app().browser.pathText = path;
        app().browser.pathChanged = true;
        h.frames(1);
    };
    h.directories.hold("/old/");
    h.directories.hold("/new/");
    request("/old/");
    ASSERT_TRUE(h.directories.blockedWithin("/old/", std::chrono::seconds(10)));
    request("/new/");
    ASSERT_TRUE(h.directories.blockedWithin("/new/", std::chrono::seconds(10)));

    // The older answers first: dropped.
    h.directories.release("/old/");
    ASSERT_TRUE(h.directories.returnedWithin("/old/", 1, std::chrono::seconds(10)));
    h.frames(3);
    EXPECT_TRUE(list().entries.empty());
    EXPECT_EQ(list().listing.path(), "/new/");
    h.directories.release("/new/");
    h.frames(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"new.txt"}));

    // The newer answers first: shown, and the older one's late answer does not replace it.
    h.directories.hold("/old/");
    request("/old/");
    ASSERT_TRUE(h.directories.blockedWithin("/old/", std::chrono::seconds(10)));
    request("/quick/");
    h.frames(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"quick.txt"}));
    h.directories.release("/old/");
    ASSERT_TRUE(h.directories.returnedWithin("/old/", 2, std::chrono::seconds(10)));
    h.frames(3);
    EXPECT_EQ(names(), (std::vector<std::string>{"quick.txt"}));
    EXPECT_EQ(app().browser.pathText, "/quick/");
}

// Closing the vault does not wait for a folder that does not answer; the thread keeps its own
// share of what it reads.
TEST_F(BrowserTest, ClosingDoesNotWaitForAListingThatDoesNotAnswer) {
    h.directories.hold("/stuck/");
    app().browser.pathText = "/stuck/";
    app().browser.pathChanged = true;
    h.frames(1);
    ASSERT_TRUE(h.directories.blockedWithin("/stuck/", std::chrono::seconds(10)));
    h.app->shutdown();
    h.app.reset();

    // The thread's share goes when it returns.
    const long withThread = h.sharedDirectories.use_count();
    h.directories.release("/stuck/");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (h.sharedDirectories.use_count() == withThread && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(h.sharedDirectories.use_count(), withThread - 1);
}

TEST_F(BrowserTest, RowsAppearFiftyMillisecondsApart) {
    std::vector<DirectoryItem> items;
    for (int i = 0; i < 6; ++i) items.push_back(file("song" + std::to_string(i) + ".mp3"));
    h.directories.folders["/"] = items;
    h.moveTo(tileCentre(0));
    press();
    h.input.buttons.clear();
    h.input.mouse = h.pixelOverNothing();
    h.frames(1);
    ASSERT_EQ(list().entries.size(), 6u);

    const auto at = [this](sf::Int64 microseconds) {
        h.advance(sf::microseconds(microseconds) - list().entries.front().appearClock.getElapsedTime());
        return h.captureFrame();
    };
    sf::Image image = at(100000);  // row i shows once more than 0.05 i s have passed
    EXPECT_TRUE(rowTextDrawn(image, 0));
    EXPECT_TRUE(rowTextDrawn(image, 1));
    EXPECT_FALSE(rowTextDrawn(image, 2));
    image = at(100001);
    EXPECT_TRUE(rowTextDrawn(image, 2));
    EXPECT_FALSE(rowTextDrawn(image, 3));
    image = at(300000);
    EXPECT_TRUE(rowTextDrawn(image, 5));

    // An accepted click hides every row; they come back one by one.
    clickAt(h.rowPoint("song1.mp3"));
    h.input.mouse = h.pixelOverNothing();
    image = at(1);
    EXPECT_TRUE(rowTextDrawn(image, 0));
    EXPECT_FALSE(rowTextDrawn(image, 1));
    image = at(150001);
    EXPECT_TRUE(rowTextDrawn(image, 3));
    EXPECT_FALSE(rowTextDrawn(image, 4));
}

TEST_F(BrowserTest, RowActsOncePerPressHoweverLongItIsHeld) {
    chooseDrive(0);
    StreamCapture out(std::cout);
    h.moveTo(h.rowPoint("b.mp3"));
    h.input.buttons.insert(sf::Mouse::Left);
    h.frames(10, sf::seconds(0.1f));
    EXPECT_EQ(h.shell.calls.size(), 1u);
    release();
    press();
    release();
    EXPECT_EQ(h.shell.calls.size(), 2u);
    EXPECT_EQ(countOf(out.text(), "Row acted on: b.mp3 (Audio)\n"), 2u);
}

TEST_F(BrowserTest, AHeldPressThatEntersAFolderActsOnNothingTheFolderPutsUnderThePointer) {
    // Row 2 of "/" is the folder docs; row 2 of docs is a program, and row 1 a document.
    const std::string docs = Paths::asFolder(Paths::join("/", "docs"));
    h.directories.folders[docs] = {file("a.txt"), program("b-run"), program("c-run")};
    chooseDrive(0);
    h.moveTo(h.rowPoint("docs"));
    h.input.buttons.insert(sf::Mouse::Left);
    h.frames(144, sf::seconds(1.f / 144.f));
    ASSERT_EQ(app().browser.pathText, docs);
    ASSERT_EQ(names().size(), 3u);
    EXPECT_TRUE(h.shell.calls.empty());
    EXPECT_FALSE(app().content.editorOpen);
    release();
    EXPECT_TRUE(h.shell.calls.empty());
}

TEST_F(BrowserTest, PressesOfAnUnfocusedWindowChooseNothing) {
    h.input.focused = false;
    h.moveTo(tileCentre(1));
    press();
    h.input.focused = true;
    h.frames(3);
    release();
    EXPECT_EQ(app().browser.pathText, "");
    chooseDrive(0);
    StreamCapture out(std::cout);
    h.moveTo(h.rowPoint("b.mp3"));
    h.input.focused = false;
    press();
    release();
    h.input.focused = true;
    h.frames(2);
    EXPECT_TRUE(h.shell.calls.empty());
}

TEST_F(BrowserTest, LongAndUndecodableNamesAreShownShortenedAndReplaced) {
    std::string twentyAccents, twentyOneAccents;
    for (int i = 0; i < 16; ++i) twentyAccents += "\xC3\xA9";
    twentyOneAccents = twentyAccents + "\xC3\xA9";
    std::string thirteenAccents;
    for (int i = 0; i < 13; ++i) thirteenAccents += "\xC3\xA9";
    const struct {
        std::string name;
        std::string shown;  // UTF-8
    } cases[] = {
        {"abcdefghijklmnop.txt", "abcdefghijklmnop.txt"},
        {"abcdefghijklmnopq.txt", "abcdefghijklm..."},
        {twentyAccents + ".txt", twentyAccents + ".txt"},
        {twentyOneAccents + ".txt", thirteenAccents + "..."},
        {"\xFF\xFE.txt", "\xEF\xBF\xBD\xEF\xBF\xBD.txt"},
        {"a\xC3.txt", "a\xEF\xBF\xBD.txt"},
        {"\xC0\xAF\xED\xA0\x80.txt", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.txt"},
        {"\xF0\x9F\x94\x91 key.txt", "\xF0\x9F\x94\x91 key.txt"},
    };
    std::vector<DirectoryItem> items;
    for (const auto& c : cases) items.push_back(file(c.name));
    h.directories.folders["/"] = items;
    chooseDrive(0);
    ASSERT_EQ(list().entries.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Raw bytes are kept for opening.
        const auto row = std::find_if(list().entries.begin(), list().entries.end(),
                                      [&](const FileEntry& e) { return e.name == cases[i].name; });
        ASSERT_NE(row, list().entries.end());
        EXPECT_EQ(row->displayText.getString(), utf8(cases[i].shown));
    }
}

TEST_F(BrowserTest, OpeningEntriesCallsTheEditorOrTheShell) {
    const std::string root = Paths::asFolder(h.sandbox.path().string());
    std::string hex, big;
    ASSERT_TRUE(DocumentCipher::encryptChecked(zeroIv, "secret text\n", hex, masterKey));
    writeFile(root + "note.txt", hex);
    writeFile(root + "table.csv", "a,b\nc,d\n");
    hex.clear();
    ASSERT_TRUE(DocumentCipher::encryptChecked(zeroIv, std::string(1000000, 'x'), hex, masterKey));
    writeFile(root + "big.txt", hex);
    h.drives.drives = {{root, "Sandbox", gib(1), gib(0.5)}};
    h.directories.folders[root] = {
        file("note.txt"), file("table.csv"), file("song.mp3"), file("tool.exe"), file("big.txt"),
    };
    rescan();
    h.frames(1);
    chooseDrive(0);
    ASSERT_EQ(names(), (std::vector<std::string>{"big.txt", "note.txt", "song.mp3", "table.csv", "tool.exe"}));

    clickAt(h.rowPoint("note.txt"));
    EXPECT_TRUE(app().content.editorOpen);
    EXPECT_EQ(app().document.docTitle, "note.txt");
    EXPECT_EQ(app().document.editorBuffer.text(), "secret text\n");
    EXPECT_EQ(app().document.openDocument.path, root + "note.txt");
    EXPECT_FALSE(app().browser.pathChanged);

    // Too large for the editor: nothing changes.
    clickAt(h.rowPoint("big.txt"));
    EXPECT_EQ(app().document.docTitle, "note.txt");
    EXPECT_EQ(app().document.editorBuffer.text(), "secret text\n");

    clickAt(h.rowPoint("table.csv"));
    EXPECT_TRUE(app().content.editorOpen);
    EXPECT_EQ(app().document.docTitle, "table.csv");
    EXPECT_NE(app().document.editorBuffer.text().find("a,b"), std::string::npos);
    EXPECT_TRUE(h.shell.calls.empty());

    clickAt(h.rowPoint("song.mp3"));
    ASSERT_EQ(h.shell.calls.size(), 1u);
    EXPECT_EQ(h.shell.calls[0].operation, "openWithAssociation");
    EXPECT_EQ(h.shell.calls[0].directory, root);
    EXPECT_EQ(h.shell.calls[0].name, "song.mp3");
    EXPECT_FALSE(app().content.editorOpen);

    app().content.editorOpen = true;
    app().browser.fileScroll = -36;
    h.frames(1);  // lays the rows out at the new scroll
    clickAt(h.rowPoint("tool.exe"));
    ASSERT_EQ(h.shell.calls.size(), 2u);
    EXPECT_EQ(h.shell.calls[1].operation, "startProgram");
    EXPECT_EQ(h.shell.calls[1].directory, root);
    EXPECT_EQ(h.shell.calls[1].name, "tool.exe");
    EXPECT_EQ(app().browser.fileScroll, 0);
    EXPECT_FALSE(app().content.editorOpen);
}

// Upper- and mixed-case endings open and start as their lower-case forms do.
TEST_F(BrowserTest, EndingsInAnyCaseOpenAndStart) {
    const std::string root = Paths::asFolder(h.sandbox.path().string());
    std::string hex;
    ASSERT_TRUE(DocumentCipher::encryptChecked(zeroIv, "upper text\n", hex, masterKey));
    writeFile(root + "NOTE.TXT", hex);
    h.drives.drives = {{root, "Sandbox", gib(1), gib(0.5)}};
    h.directories.folders[root] = {file("NOTE.TXT"), file("Clip.Mp4"), file("TOOL.EXE")};
    rescan();
    h.frames(1);
    chooseDrive(0);
    ASSERT_EQ(names(), (std::vector<std::string>{"Clip.Mp4", "NOTE.TXT", "TOOL.EXE"}));

    clickAt(h.rowPoint("NOTE.TXT"));
    EXPECT_TRUE(app().content.editorOpen);
    EXPECT_EQ(app().document.docTitle, "NOTE.TXT");
    EXPECT_EQ(app().document.editorBuffer.text(), "upper text\n");

    clickAt(h.rowPoint("Clip.Mp4"));
    clickAt(h.rowPoint("TOOL.EXE"));
    ASSERT_EQ(h.shell.calls.size(), 2u);
    EXPECT_EQ(h.shell.calls[0].operation, "openWithAssociation");
    EXPECT_EQ(h.shell.calls[0].name, "Clip.Mp4");
    EXPECT_EQ(h.shell.calls[1].operation, "startProgram");
    EXPECT_EQ(h.shell.calls[1].name, "TOOL.EXE");

    // The system refuses it later, off the frame: the next frame says why, once.
    h.shell.refusals = {{"TOOL.EXE", "the user declined elevation or the security warning"}};
    h.frames(1);
    EXPECT_EQ(app().status.message(), "Not started: TOOL.EXE: the user declined elevation or the security warning");
    EXPECT_EQ(app().status.tone(), StatusLine::Tone::failed);
    EXPECT_TRUE(h.shell.refusals.empty());
}

// A document or picture with an execute bit opens with its program and starts nothing. A file that
// is a program by its execute bit alone starts only on a click on Yes, asked at every start; No,
// Escape, Enter and a lock start nothing and leave the editor as it was.
TEST_F(BrowserTest, AProgramWithoutEndingStartsOnlyAfterYesAndADocumentWithAnExecuteBitOpens) {
    const std::string root = Paths::asFolder(h.sandbox.path().string());
    h.drives.drives = {{root, "Sandbox", gib(1), gib(0.5)}};
    h.directories.folders[root] = {program("report.pdf"), program("photo.jpg"), program("tool")};
    rescan();
    h.frames(1);
    chooseDrive(0);
    ASSERT_EQ(names(), (std::vector<std::string>{"photo.jpg", "report.pdf", "tool"}));

    clickAt(h.rowPoint("report.pdf"));
    clickAt(h.rowPoint("photo.jpg"));
    ASSERT_EQ(h.shell.calls.size(), 2u);
    for (const auto& call : h.shell.calls) {
        SCOPED_TRACE(call.name);
        EXPECT_EQ(call.operation, "openWithAssociation");
        EXPECT_EQ(call.directory, root);
    }
    EXPECT_FALSE(app().startDialog.isOpen());
    h.shell.calls.clear();

    const auto askAboutTool = [&] {
        app().content.editorOpen = true;
        const std::size_t started = h.shell.calls.size();
        clickAt(h.rowPoint("tool"));
        ASSERT_TRUE(app().startDialog.isOpen());
        EXPECT_EQ(app().startDialog.question.getString(), "Start \"tool\" as a program?");
        EXPECT_EQ(app().startDialog.labels[0].getString(), "Yes");
        EXPECT_EQ(app().startDialog.labels[1].getString(), "No");
        h.frames(3);
        EXPECT_EQ(h.shell.calls.size(), started) << "nothing starts while the question waits";
        EXPECT_TRUE(app().content.editorOpen);
    };
    const struct {
        const char* answer;
        std::function<void()> give;
        bool closes;
    } declines[] = {
        {"No", [&] { clickAt(FrameHarness::centreOf(app().startDialog.buttons[1])); }, true},
        {"Escape", [&] { h.tapKey(Key::Escape); }, true},
        {"Enter", [&] { h.tapKey(Key::Enter); }, false},
        {"a click on another row", [&] { clickAt(h.rowPoint("photo.jpg")); }, false},
    };
    for (const auto& decline : declines) {
        SCOPED_TRACE(decline.answer);
        if (!app().startDialog.isOpen()) askAboutTool();
        decline.give();
        h.frames(1);
        EXPECT_EQ(app().startDialog.isOpen(), !decline.closes);
        EXPECT_TRUE(h.shell.calls.empty());
        EXPECT_TRUE(app().content.editorOpen);
    }
    if (app().startDialog.isOpen()) clickAt(FrameHarness::centreOf(app().startDialog.buttons[1]));

    askAboutTool();
    clickAt(FrameHarness::centreOf(app().startDialog.buttons[0]));
    ASSERT_EQ(h.shell.calls.size(), 1u);
    EXPECT_EQ(h.shell.calls[0].operation, "startProgram");
    EXPECT_EQ(h.shell.calls[0].directory, root);
    EXPECT_EQ(h.shell.calls[0].name, "tool");
    EXPECT_FALSE(app().startDialog.isOpen());
    EXPECT_FALSE(app().content.editorOpen);
    h.frames(3);
    EXPECT_EQ(h.shell.calls.size(), 1u) << "one start per Yes";

    // A lock drops the question with the rest of the work.
    askAboutTool();
    app().lockVault();
    h.frames(1);
    EXPECT_FALSE(app().startDialog.isOpen());
    EXPECT_FALSE(app().programToStart);
    EXPECT_EQ(h.shell.calls.size(), 1u);
}

// With no thread to be had, nothing waits on one: the listing and each volume's sizes say so on
// the status line, and the vault goes on.
TEST_F(BrowserTest, WithoutHelperThreadsListingAndVolumesSaySo) {
    RefusingThreads refusing;
    app().services.threads = &refusing;
    chooseDrive(0);
    EXPECT_EQ(app().status.message(), "Not listed, no thread could be started: /");
    EXPECT_EQ(app().status.tone(), StatusLine::Tone::failed);

    rescan();
    h.frames(1);
    EXPECT_EQ(app().status.message(), "Drive not read, no thread could be started: /mnt/cd/");
    EXPECT_TRUE(drives().drives.empty());
    EXPECT_EQ(drives().countText.getString(), "Drives: 0");
    EXPECT_GE(refusing.refused, 4);
    app().services.threads = &systemThreadStarter();
}

class PathFieldTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        clickAt(FrameHarness::centreOf(app().searchBar.barSprite));
        ASSERT_TRUE(app().searchBar.active);
    }
    // The keys pressed (each an event of its own) for one frame with events, then let go:
    // Backspace first, in a frame of its own, then the rest.
    void withKeys(std::set<Key> keys, const std::vector<sf::Event>& events) {
        h.input.keys = std::move(keys);
        h.advance(frameStep);
        h.frame(events);
        for (const bool all : {false, true}) {
            if (all) h.input.keys.clear();
            else h.input.keys.erase(Key::BackSpace);
            h.advance(frameStep);
            h.frame();
        }
    }
    std::string shown() { return app().searchBar.barText.getString().toAnsiString(); }
};

TEST_F(PathFieldTest, TypingEditsThePathAndEmptiesTheList) {
    EXPECT_EQ(app().searchBar.barSprite.getTexture(), &app().style.pictures.texture(Picture::searchFocused));
    chooseDrive(0);
    clickAt(FrameHarness::centreOf(app().searchBar.barSprite));
    ASSERT_FALSE(list().entries.empty());
    h.type("docs");
    EXPECT_EQ(app().browser.pathText, "/docs");
    EXPECT_TRUE(app().browser.searchTyped);
    EXPECT_TRUE(list().entries.empty());
    EXPECT_EQ(app().browser.entryCount, 0);
    EXPECT_EQ(shown(), "/docs");

    // One ordinary press: the key event removes a character, its text event nothing.
    withKeys({Key::BackSpace}, {FrameHarness::keyEvent(Key::BackSpace), FrameHarness::textEvent(8)});
    EXPECT_EQ(app().browser.pathText, "/doc");
    // Every event while Backspace is down removes one more character, pointer moves included.
    withKeys({Key::BackSpace}, {FrameHarness::keyEvent(Key::BackSpace), h.pointerEvent()});
    EXPECT_EQ(app().browser.pathText, "/d");
    EXPECT_FALSE(app().browser.searchTyped);
    withKeys({Key::BackSpace, Key::RShift}, {FrameHarness::keyEvent(Key::BackSpace)});
    EXPECT_EQ(app().browser.pathText, "/");
    h.type("abc");
    withKeys({Key::BackSpace, Key::LShift}, {FrameHarness::keyEvent(Key::BackSpace)});
    EXPECT_EQ(app().browser.pathText, "");
    EXPECT_EQ(shown(), "Search");
    withKeys({Key::BackSpace}, {FrameHarness::keyEvent(Key::BackSpace)});
    EXPECT_EQ(app().browser.pathText, "");
}

TEST_F(PathFieldTest, TypedCharactersAreKeptAsUtf8WithoutControlCharacters) {
    h.advance(frameStep);
    h.frame({FrameHarness::textEvent('/'), FrameHarness::textEvent(0xE9), FrameHarness::textEvent(0x6F22),
             FrameHarness::textEvent(0x1F600), FrameHarness::textEvent('\t'), FrameHarness::textEvent(0x1B),
             FrameHarness::textEvent(0x7F), FrameHarness::textEvent(0x100)});
    EXPECT_EQ(app().browser.pathText, "/\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80\xC4\x80");
    // Backspace takes whole characters.
    for (const char* left : {"/\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80", "/\xC3\xA9\xE6\xBC\xA2", "/\xC3\xA9", "/"}) {
        withKeys({Key::BackSpace}, {FrameHarness::keyEvent(Key::BackSpace), FrameHarness::textEvent(8)});
        EXPECT_EQ(app().browser.pathText, left);
    }
}

TEST_F(PathFieldTest, EnterListsTheTypedPathOncePerPressShownOrNot) {
    h.directories.folders["/docs/"] = {folder(".."), file("n.txt")};
    h.type("/docs/");
    withKeys({Key::Enter}, {FrameHarness::keyEvent(Key::Enter), FrameHarness::textEvent(13)});
    EXPECT_EQ(app().browser.pathText, "/docs/");  // Enter's own text event is not typed
    withKeys({}, {FrameHarness::keyEvent(Key::Enter, false)});
    EXPECT_EQ(names(), (std::vector<std::string>{"..", "n.txt"}));
    EXPECT_EQ(app().browser.entryCount, 1);
    EXPECT_FALSE(app().browser.pathChanged);
    // Enter gave the keyboard back: typing no longer edits the path.
    EXPECT_FALSE(app().searchBar.active);
    EXPECT_EQ(app().searchBar.barSprite.getTexture(), &app().style.pictures.texture(Picture::searchIdle));
    h.type("zz");
    EXPECT_EQ(app().browser.pathText, "/docs/");
    EXPECT_EQ(names(), (std::vector<std::string>{"..", "n.txt"}));

    // The folder shown: Enter reads it again, once per press however many events come while
    // the key is held.
    clickAt(FrameHarness::centreOf(app().searchBar.barSprite));
    ASSERT_TRUE(app().searchBar.active);
    h.directories.folders["/docs/"].push_back(file("new.txt"));
    std::size_t requests = h.directories.requests.size();
    h.input.keys = {Key::Enter};
    for (int i = 0; i < 3; ++i) {
        h.advance(frameStep);
        h.frame({FrameHarness::keyEvent(Key::Enter), FrameHarness::mouseMoveEvent(i, i)});
    }
    h.input.keys.clear();
    withKeys({}, {FrameHarness::keyEvent(Key::Enter, false)});
    EXPECT_EQ(h.directories.requests.size(), requests + 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"..", "n.txt", "new.txt"}));

    // Typed and deleted again: typing empties the list, and Enter brings it back.
    clickAt(FrameHarness::centreOf(app().searchBar.barSprite));
    h.type("x");
    EXPECT_TRUE(list().entries.empty());
    withKeys({Key::BackSpace}, {FrameHarness::keyEvent(Key::BackSpace)});
    requests = h.directories.requests.size();
    withKeys({Key::Enter}, {FrameHarness::keyEvent(Key::Enter)});
    h.frames(1);
    EXPECT_EQ(h.directories.requests.size(), requests + 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"..", "n.txt", "new.txt"}));
}

TEST_F(PathFieldTest, APathWiderThanTheFieldShowsItsEnd) {
    const sf::FloatRect field = app().searchBar.barSprite.getGlobalBounds();
    const std::string deep = "/home/someone/projects/archive/2026/letters/drafts/";
    const struct {
        std::string path, shown;
    } cases[] = {
        {"/home/", "/home/"},
        {"/home/\xFF/", "/home/\xEF\xBF\xBD/"},
        {deep, ""},                     // cut: its end shows
        {deep + "\xC3\xA9t\xC3\xA9/", ""},  // cut between whole characters
        {std::string(200, 'w'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        app().browser.pathText = c.path;
        h.advance(frameStep);
        h.frame({h.pointerEvent()});
        const sf::String shown = app().searchBar.barText.getString();
        const sf::FloatRect text = app().searchBar.barText.getGlobalBounds();
        EXPECT_LE(text.left + text.width, field.left + field.width) << "inside the field";
        if (!c.shown.empty()) {
            EXPECT_EQ(shown, utf8(c.shown));
            continue;
        }
        const sf::String whole = utf8(c.path);
        ASSERT_GT(shown.getSize(), 3u);
        EXPECT_EQ(shown.substring(0, 3), "...");
        const sf::String tail = shown.substring(3);
        EXPECT_EQ(whole.substring(whole.getSize() - tail.getSize()), tail) << "the path's end";
        EXPECT_GT(tail.getSize(), 10u) << "the field is used";
    }
}

TEST_F(PathFieldTest, AnInactiveFieldIgnoresTyping) {
    clickAt(h.pointOverNothing());
    EXPECT_FALSE(app().searchBar.active);
    EXPECT_EQ(app().searchBar.barSprite.getTexture(), &app().style.pictures.texture(Picture::searchIdle));
    h.type("abc");
    withKeys({Key::Enter}, {FrameHarness::keyEvent(Key::Enter)});
    EXPECT_EQ(app().browser.pathText, "");
    EXPECT_FALSE(app().browser.pathChanged);
    EXPECT_FALSE(app().browser.searchTyped);
}

TEST_F(BrowserTest, EnterRescansOncePerPressAndNotWithTheEditorOpen) {
    StreamCapture out(std::cout);
    const int before = h.drives.scans;
    h.input.keys.insert(Key::Enter);
    h.advance(frameStep);
    h.frame({FrameHarness::keyEvent(Key::Enter), h.pointerEvent(), h.pointerEvent()});
    EXPECT_EQ(h.drives.scans, before + 1);
    // Held: its key repeats and other events are the same press.
    for (int i = 0; i < 5; ++i) {
        h.advance(frameStep);
        h.frame({FrameHarness::keyEvent(Key::Enter), h.pointerEvent()});
    }
    EXPECT_EQ(h.drives.scans, before + 1);
    h.input.keys.clear();
    h.advance(frameStep);
    h.frame({FrameHarness::keyEvent(Key::Enter, false)});
    h.input.keys.insert(Key::Enter);
    h.advance(frameStep);
    h.frame({FrameHarness::keyEvent(Key::Enter)});
    EXPECT_EQ(h.drives.scans, before + 2) << "a new press rescans again";
    h.frames(2);  // no events, no rescan
    EXPECT_EQ(h.drives.scans, before + 2);
    EXPECT_EQ(countOf(out.text(), "Restarting disk scan...\n"), 2u);

    app().content.editorOpen = true;
    h.input.keys.clear();
    h.advance(frameStep);
    h.frame({FrameHarness::keyEvent(Key::Enter, false)});
    h.input.keys.insert(Key::Enter);
    h.advance(frameStep);
    h.frame({FrameHarness::keyEvent(Key::Enter)});
    EXPECT_EQ(h.drives.scans, before + 2);
    h.input.keys.clear();
}

TEST_F(BrowserTest, RescanRequestRunsAtTheEndOfTheFrameWithoutAnEventAndKeepsTheScroll) {
    h.frames(12, sf::seconds(0.1f));  // the bar keeps its length from the last frame within a second
    ASSERT_GT(drives().drives[0].usageBar.getSize().x, 60.f);
    app().browser.driveScroll = -24;
    app().requests.rescanDrives = true;
    const int before = h.drives.scans;
    h.frames(1);
    EXPECT_EQ(h.drives.scans, before + 1);
    h.frames(1);
    EXPECT_EQ(h.drives.scans, before + 1) << "once per request";
    EXPECT_EQ(app().browser.driveScroll, -24);
    EXPECT_LT(drives().drives[0].usageBar.getSize().x, 1.f);  // grows again from empty
    EXPECT_EQ(app().driveTiles[0].hitRect.getPosition().y, -15.f);
}

// A share whose server is gone blocks its size query for good. Start-up and rescans go on
// without it; it is reported once, and a later rescan neither waits for it nor asks again
// while its first query is still stuck.
class StuckDriveTest : public ::testing::Test {
protected:
    StreamCapture errors{std::cerr};
    FrameHarness h{[this](const std::filesystem::path&) {
        h.drives.drives = {
            {"/", "", gib(100), gib(40)},
            {"/mnt/share/", "Share", gib(10), gib(5), false, false, true},
            {"/media/usb/", "Stick", gib(8), gib(2)},
        };
    }};

    AppHarness& app() { return *h.app; }
    std::vector<std::string> shownRoots() {
        std::vector<std::string> roots;
        for (const DriveInfo& d : app().drivePanel->drives) roots.push_back(d.root);
        return roots;
    }
    void rescan() {
        app().requests.rescanDrives = true;
        h.advance(frameStep);
        h.frame({h.pointerEvent()});
    }
    // The helper threads answer once released; waits for that with a generous deadline.
    bool answersWithin(const std::string& root, std::chrono::seconds deadline) {
        const auto until = std::chrono::steady_clock::now() + deadline;
        while (app().driveSizeProbes.stuck(root)) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
};

TEST_F(StuckDriveTest, AVolumeThatDoesNotAnswerIsLeftOutAndNotWaitedForAgain) {
    // Start-up finished (the App exists) without the share.
    app().session.stage = VaultStage::unlocked;
    EXPECT_EQ(shownRoots(), (std::vector<std::string>{"/", "/media/usb/"}));
    EXPECT_EQ(app().driveTiles.size(), 2u);
    EXPECT_EQ(app().drivePanel->countText.getString(), "Drives: 2");
    EXPECT_EQ(countOf(errors.text(), "Drive not answering, left out: /mnt/share/\n"), 1u);
    EXPECT_EQ(countOf(errors.text(), "not answering"), 1u);
    EXPECT_EQ(h.drives.spaceCallsFor("/mnt/share/"), 1);
    EXPECT_TRUE(app().driveSizeProbes.stuck("/mnt/share/"));

    // A second share stops answering; the first is still stuck and is skipped at once.
    // Shorter than the program's, yet long enough for the healthy volumes' threads on a busy machine.
    app().driveSizeProbes.wait = std::chrono::milliseconds(1000);
    h.drives.drives.push_back({"/mnt/nas/", "NAS", gib(20), gib(1), false, false, true});
    rescan();
    EXPECT_EQ(shownRoots(), (std::vector<std::string>{"/", "/media/usb/"}));
    EXPECT_EQ(h.drives.spaceCallsFor("/mnt/share/"), 1);
    EXPECT_EQ(h.drives.spaceCallsFor("/mnt/nas/"), 1);
    EXPECT_EQ(countOf(errors.text(), "Drive not answering, left out: /mnt/nas/\n"), 1u);
    EXPECT_EQ(countOf(errors.text(), "not answering"), 2u);

    // Still stuck: no new query, no new line.
    rescan();
    rescan();
    EXPECT_EQ(h.drives.spaceCallsFor("/mnt/share/"), 1);
    EXPECT_EQ(h.drives.spaceCallsFor("/mnt/nas/"), 1);
    EXPECT_EQ(countOf(errors.text(), "not answering"), 2u);
    EXPECT_EQ(h.drives.spaceCallsFor("/"), 4);

    // The servers come back: the next rescan asks again and shows both.
    h.drives.release();
    ASSERT_TRUE(answersWithin("/mnt/share/", std::chrono::seconds(10)));
    ASSERT_TRUE(answersWithin("/mnt/nas/", std::chrono::seconds(10)));
    rescan();
    EXPECT_EQ(shownRoots(), (std::vector<std::string>{"/", "/mnt/share/", "/media/usb/", "/mnt/nas/"}));
    EXPECT_EQ(app().driveTiles.size(), 4u);
    EXPECT_EQ(h.drives.spaceCallsFor("/mnt/share/"), 2);
    EXPECT_EQ(countOf(errors.text(), "not answering"), 2u);
    EXPECT_TRUE(app().driveSizeProbes.unanswered.empty());
}

// A mapped drive whose server is gone blocks the label query too (on Windows it is asked of the
// volume itself): it is read inside the same bounded wait as the sizes, and start-up goes on.
class StuckLabelTest : public ::testing::Test {
protected:
    StreamCapture errors{std::cerr};
    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    FrameHarness h{[this](const std::filesystem::path&) {
        h.drives.drives = {
            {"/", "", gib(100), gib(40)},
            {"/mnt/mapped/", "Mapped", gib(10), gib(5), false, false, false, true},
        };
    }};
};

TEST_F(StuckLabelTest, ALabelThatDoesNotAnswerIsWaitedForLikeASize) {
    // Generous for a busy machine; without the bound start-up would never end.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    ASSERT_EQ(h.app->drivePanel->drives.size(), 1u);
    EXPECT_EQ(h.app->drivePanel->drives[0].root, "/");
    EXPECT_EQ(countOf(errors.text(), "Drive not answering, left out: /mnt/mapped/\n"), 1u);
    EXPECT_TRUE(h.app->driveSizeProbes.stuck("/mnt/mapped/"));
    EXPECT_EQ(h.drives.spaceCallsFor("/mnt/mapped/"), 0) << "still inside the label query";
}

}  // namespace
