#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/DriveSource.h"

// One line of the kernel's mount table (/proc/<pid>/mountinfo), escapes decoded.
struct MountEntry {
    std::string fsRoot;      // the directory of the file system that is mounted (bind mounts)
    std::string mountPoint;  // where it is mounted
    std::string fsType;
    std::string source;  // the device or other source of the mount
};

// Decodes the octal escapes (\040 for a blank, \011, \012, \134) of mount table paths.
[[nodiscard]] std::string decodeMountEscapes(const std::string& text);
// Decodes the \xHH escapes udev puts into /dev/disk/by-label names.
[[nodiscard]] std::string decodeLabelEscapes(const std::string& text);
// Parses mountinfo text; malformed lines are skipped.
[[nodiscard]] std::vector<MountEntry> parseMountInfo(const std::string& text);
// The mounts the drive panel offers, as roots ending in "/", "/" first, each once, in table order.
[[nodiscard]] std::vector<std::string> selectDriveRoots(const std::vector<MountEntry>& mounts);
// The label in byLabelDir whose link resolves to the same device as source; empty when none.
[[nodiscard]] std::string labelForDevice(const std::string& source, const std::string& byLabelDir);

// Volumes from the kernel's mount table, labels from udev's by-label links, sizes from statvfs.
// Reading the roots touches no mounted file system, only the table: whatever looks into a
// volume (its label's device, whether it is a folder, its size) is left to label and space,
// which the scan runs on helper threads.
class MountTableDriveSource final : public DriveSource {
public:
    explicit MountTableDriveSource(std::string mountInfoPath = "/proc/self/mountinfo",
                                   std::string byLabelDir = "/dev/disk/by-label");
    bool roots(std::vector<std::string>& out) override;
    bool label(const std::string& root, std::string& out) override;
    bool space(const std::string& root, std::uint64_t& totalBytes, std::uint64_t& freeBytes) override;

private:
    std::string mountInfoPath;
    std::string byLabelDir;
    // root -> mount source, from the last reading of the mount table; label reads it from the
    // scan's threads while a rescan may replace it.
    std::mutex mutex;
    std::map<std::string, std::string> sources;
};
