#include "browser/DrivePanel.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "ui/Frame.h"
#include "ui/Pictures.h"
#include "ui/Pointer.h"
#include "browser/BrowserState.h"
#include "ui/DisplayText.h"
#include "ui/Shown.h"
#include "platform/DiagnosticText.h"
#include "ui/SharpText.h"

namespace {

constexpr double bytesPerGiB = 1073741824.0;
constexpr float barLength = 135.f;
constexpr float barHeight = 15.f;
const sf::Color barColour(26, 188, 156, 255);

// Rows are laid out in whole units of 5 pixels; s is the scroll offset in those units.
float tileY(std::size_t i, std::int32_t s) { return static_cast<float>(5LL * (s + 24LL * static_cast<long long>(i) + 21)); }
// Rows are 24 units or 120 pixels apart: unscrolled, the first icon is at 5 * 22 = 110 and the
// second at 230. The index is cast to a signed type because a negative scroll offset added to an
// unsigned value would wrap.
float iconY(std::size_t i, std::int32_t s) { return static_cast<float>(5LL * (s + 24LL * static_cast<long long>(i) + 22)); }
float sizesY(std::size_t i, std::int32_t s) { return static_cast<float>(5LL * (s + 24LL * static_cast<long long>(i) + 27)); }
// The 183 is added after the scaling, as it is no multiple of 5: unscrolled bars start at 183, 303
// and so on.
float barY(std::size_t i, std::int32_t s) { return static_cast<float>(5LL * (24LL * static_cast<long long>(i) + s) + 183); }

unsigned captionSize(std::size_t characters) {
    if (characters < 20) return 16;
    if (characters < 40) return 13;
    return 10;
}

}  // namespace

std::string sizeField(float gib) {
    // The largest float prints as 39 digits, a point and six decimals, 46 characters in all, so
    // the buffer holds any finite value.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(gib));
    return std::string(text).substr(0, 7);
}

DrivePanel::DrivePanel(const TimeSource& time, const FallbackFonts& fallbacks_, const Pictures& pictures_)
    : fallbacks(&fallbacks_), pictures(&pictures_), animationClock(time) {
    pictures->put(driveIcon, Picture::drive);
    pictures->put(highlight, Picture::driveHighlight);
    font.loadFromFile("src/Fonts/thick3.ttf");
    labelText.setFont(font, fallbacks_);
    labelText.setCharacterSize(16);
    labelText.setFillColor(sf::Color::White);
    sizesText.setFont(font);
    sizesText.setCharacterSize(10);
    sizesText.setFillColor(sf::Color::White);
    countText.setFont(font);
    countText.setCharacterSize(16);
    countText.setFillColor(sf::Color::White);
    countText.setPosition(10.f, 335.f);
    barBackground.setSize(sf::Vector2f(barLength, barHeight));
    barBackground.setFillColor(sf::Color(49, 64, 70, 255));
    tilePrototype.setSize(sf::Vector2f(258.f, 105.f));
    tilePrototype.setFillColor(sf::Color(255, 0, 0, 100));
    background.setFillColor(sf::Color(72, 96, 105, 255));
    background.setPosition(0.f, 0.f);
    drives.reserve(10);
    for (sf::CircleShape* cap : {&leftCapPrototype, &rightCapPrototype}) {
        cap->setRadius(7.5f);
        cap->setPointCount(50);
        cap->setFillColor(sf::Color(201, 201, 201, 255));
    }
    viewport.setSize(sf::Vector2f(260.f, 230.f));
    viewport.setPosition(10.f, 100.f);
}

void DrivePanel::scan(const std::shared_ptr<DriveSource>& source, std::vector<DriveTile>& tiles,
                      DriveSizeProbes& probes) {
    std::vector<std::string> roots;
    if (!source->roots(roots)) roots.clear();
    for (const std::string& root : roots) DiagnosticText::writeLine(std::cout, "Found drive: " + root);

    // Bytes of the roots as one list: each with its terminator, and one more to end the list.
    std::size_t listLength = 1;
    for (const std::string& root : roots) listLength += root.size() + 1;
    std::cout << "Drives buffer length: " << listLength << std::endl;

    const std::vector<VolumeSpace> spaces = readVolumeSpaces(source, roots, probes);
    drives.reserve(std::max<std::size_t>(10, roots.size()));
    tiles.reserve(std::max<std::size_t>(10, roots.size()));
    int found = 0;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        ++found;
        // A volume without readable sizes (an empty card reader, a share that does not answer)
        // is left out whole: the rows, the tiles, the drawing and the clicks all go one per drive.
        if (!spaces[i].read) continue;
        const std::uint64_t totalBytes = spaces[i].totalBytes, freeBytes = spaces[i].freeBytes;
        DriveInfo drive;
        drive.root = roots[i];
        drive.label = spaces[i].label.empty() ? "Local Disk" : spaces[i].label;
        const double total = static_cast<double>(totalBytes) / bytesPerGiB;
        const double free = static_cast<double>(freeBytes) / bytesPerGiB;
        drive.totalGiB = static_cast<float>(total);
        drive.freeGiB = static_cast<float>(free);
        drive.usedGiB = static_cast<float>(total - free);
        drive.usageBar = sf::RectangleShape();
        drive.caption = displayString(drive.label + " (" + drive.root + ")");
        drive.sizes = "Total Size: " + sizeField(drive.totalGiB) + " GB\nFree Size: " + sizeField(drive.freeGiB) +
                      " GB\nUsed Size: " + sizeField(drive.usedGiB) + " GB";
        drives.push_back(std::move(drive));
        tiles.push_back(DriveTile{tilePrototype, leftCapPrototype, rightCapPrototype});
    }
    std::cout << "Drives found: " << found << std::endl;
    countText.setString("Drives: " + std::to_string(drives.size()));
}

void DrivePanel::update(const Frame& frame, std::vector<DriveTile>& tiles, BrowserState& browser) {
    for (std::size_t i = 0; i < drives.size() && i < tiles.size(); ++i) {
        // The highlight sits on the tile hovered at the last draw. One choice per press, made
        // where the press began.
        if (frame.pressedOn(highlight) && hits(tiles[i].hitRect, highlight) && frame.pressedOn(viewport)) {
            browser.pathText = drives[i].root;
            browser.pathChanged = true;
            browser.reloadListing = true;
            browser.fileScroll = 0;
            browser.entryCount = 0;
            browser.dropShownRows = true;
        }
    }
}

void DrivePanel::scroll(const Frame& frame, std::int32_t notch, std::int32_t& driveScroll) const {
    if (!hits(frame.pointerRect, viewport)) return;
    if (notch > 0 && driveScroll < 0) driveScroll += scrollPitch;
    if (notch < 0) driveScroll -= scrollPitch;
}

void DrivePanel::animate(const Frame& frame, std::vector<DriveTile>& tiles, std::int32_t driveScroll) {
    const float t = animationClock.getElapsedTime().asSeconds();
    const float rate = t * static_cast<float>(speed);
    for (std::size_t i = 0; i < drives.size() && i < tiles.size(); ++i) {
        DriveInfo& drive = drives[i];
        // With 100 of 200 GiB used the target is 67.5 pixels. At speed 1 the bar is 33.75 wide
        // after half a second; at 1.2 seconds the product would be 81, so the length is left
        // alone.
        const float target = barLength * drive.usedGiB / drive.totalGiB;
        // Grows until the first second is over, then keeps its last length.
        if (target >= target * rate) {
            progress = t;
            drive.usageBar.setSize(sf::Vector2f(target * rate, barHeight));
            drive.usageBar.setFillColor(barColour);
        }
        drive.usageBar.setPosition(30.f, barY(i, driveScroll));
        tiles[i].hitRect.setPosition(10.f, tileY(i, driveScroll));
    }
    // Runs after the first loop because it reads the bar colour and the progress set there.
    for (std::size_t i = 0; i < drives.size() && i < tiles.size(); ++i) {
        const DriveInfo& drive = drives[i];
        const bool full = barLength * drive.usedGiB / drive.totalGiB * progress * static_cast<float>(speed) >= barLength;
        tiles[i].rightCap.setFillColor(full ? drive.usageBar.getFillColor() : barBackground.getFillColor());
        tiles[i].leftCap.setFillColor(drive.usageBar.getFillColor());
        tiles[i].leftCap.setPosition(25.f, barY(i, driveScroll));
        tiles[i].rightCap.setPosition(160.f, barY(i, driveScroll));
    }
    background.setSize(sf::Vector2f(280.f, static_cast<float>(frame.window.getSize().y)));
}

// At speed 2 this turns false after half a second; a speed of zero or less gives false at once.
bool DrivePanel::barsGrowing() const {
    // animate grows the bars while the clock times the speed is at most one.
    return speed > 0 && animationClock.getElapsedTime().asSeconds() * static_cast<float>(speed) <= 1.f;
}

void DrivePanel::draw(const Frame& frame, const std::vector<DriveTile>& tiles, std::int32_t driveScroll) {
    const sf::RectangleShape& pointerRect = frame.pointerRect;
    sf::RenderWindow& window = frame.window;
    drawShown(window, background);
    for (std::size_t i = 0; i < drives.size() && i < tiles.size(); ++i) {
        const DriveInfo& drive = drives[i];
        const DriveTile& tile = tiles[i];
        if (hits(pointerRect, tile.hitRect) && hits(tile.hitRect, viewport)) {
            highlight.setPosition(tile.hitRect.getPosition().x, tile.hitRect.getPosition().y - 7.f);
            window.draw(highlight);
        }
        driveIcon.setPosition(25.f, iconY(i, driveScroll));
        if (hits(driveIcon, viewport)) window.draw(driveIcon);

        labelText.setString(drive.caption);
        labelText.setCharacterSize(captionSize(drive.caption.getSize()));
        labelText.setPosition(85.f, iconY(i, driveScroll));
        if (hits(labelText, viewport)) window.draw(labelText);

        sizesText.setString(drive.sizes);
        sizesText.setPosition(85.f, sizesY(i, driveScroll));
        if (hits(sizesText, viewport)) drawSharp(window, sizesText);

        barBackground.setPosition(30.f, barY(i, driveScroll));
        if (hits(barBackground, viewport)) window.draw(barBackground);
        if (hits(drive.usageBar, viewport)) window.draw(drive.usageBar);
        if (hits(tile.leftCap, viewport)) window.draw(tile.leftCap);
        if (hits(tile.rightCap, viewport)) window.draw(tile.rightCap);
    }
    drawSharp(window, countText);
}

void rescanDrives(std::unique_ptr<DrivePanel>& panel, std::vector<DriveTile>& tiles, const TimeSource& time,
                  const std::shared_ptr<DriveSource>& source, DriveSizeProbes& probes) {
    std::cout << "Restarting disk scan..." << std::endl;
    const FallbackFonts& fallbacks = *panel->fallbacks;
    const Pictures& pictures = *panel->pictures;
    panel.reset();
    auto fresh = std::make_unique<DrivePanel>(time, fallbacks, pictures);
    tiles.clear();
    fresh->scan(source, tiles, probes);
    panel = std::move(fresh);
}
