#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <SFML/Graphics.hpp>

#include "ui/FallbackText.h"
#include "browser/DriveSizeProbe.h"
#include "platform/DriveSource.h"
#include "platform/TimeSource.h"

struct BrowserState;
struct Frame;
class Pictures;

struct DriveInfo {
    std::string root;   // ends in "/"
    std::string label;  // "Local Disk" when the volume has none
    float totalGiB = 0.f;
    float freeGiB = 0.f;
    float usedGiB = 0.f;
    sf::RectangleShape usageBar;
    // Built once by the scan: the caption "label (root)" and the three size lines.
    sf::String caption;
    std::string sizes;
};

// The clickable part of a drive's row and the round ends of its usage bar.
struct DriveTile {
    sf::RectangleShape hitRect;
    sf::CircleShape leftCap;
    sf::CircleShape rightCap;
};

// The upper half of the left-hand column: one tile per volume, and "Drives: " below.
class DrivePanel {
public:
    // Labels draw what their font lacks from fallbacks, which must outlive the panel; so must
    // pictures, which its sprites point into.
    DrivePanel(const TimeSource& time, const FallbackFonts& fallbacks, const Pictures& pictures);

    // Fills the panel and tiles (one per volume, in step) and writes the scan lines. Labels and
    // sizes are read through probes, so a volume that does not answer is left out instead of
    // blocking.
    void scan(const std::shared_ptr<DriveSource>& source, std::vector<DriveTile>& tiles, DriveSizeProbes& probes);
    // A click on a tile lists that drive's root from the top, in place of the rows shown. update
    // and draw run only while the vault is in use (unlocked, its window focused); the App checks
    // that.
    void update(const Frame& frame, std::vector<DriveTile>& tiles, BrowserState& browser);
    // A wheel notch (1 up, -1 down) over the panel moves its tiles by one pitch; never above the
    // first tile.
    void scroll(const Frame& frame, std::int32_t notch, std::int32_t& driveScroll) const;
    void animate(const Frame& frame, std::vector<DriveTile>& tiles, std::int32_t driveScroll);
    void draw(const Frame& frame, const std::vector<DriveTile>& tiles, std::int32_t driveScroll);
    // The usage bars are still growing: the first second after the panel was built.
    [[nodiscard]] bool barsGrowing() const;

    sf::Sprite driveIcon;
    sf::Sprite highlight;
    sf::Font font;
    FallbackText labelText;  // a volume's label
    sf::Text sizesText;
    sf::Text countText;
    float progress = 0.f;
    std::int32_t speed = 1;
    sf::RectangleShape barBackground;
    sf::RectangleShape tilePrototype;
    sf::RectangleShape background;
    std::vector<DriveInfo> drives;
    sf::CircleShape leftCapPrototype;
    sf::CircleShape rightCapPrototype;
    // Handed on to the panel a rescan builds.
    const FallbackFonts* fallbacks;
    const Pictures* pictures;
    Clock animationClock;
    sf::RectangleShape viewport;
    // How far one wheel notch moves the tiles.
    static constexpr std::int32_t scrollPitch = 24;
};

// Replaces the panel by a freshly built and scanned one; the tiles are rebuilt with it.
void rescanDrives(std::unique_ptr<DrivePanel>& panel, std::vector<DriveTile>& tiles, const TimeSource& time,
                  const std::shared_ptr<DriveSource>& source, DriveSizeProbes& probes);

// "%f" cut to seven characters: 931.5 -> "931.500", 0.5 -> "0.50000".
[[nodiscard]] std::string sizeField(float gib);
