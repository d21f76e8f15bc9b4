#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The machine's storage volumes, as the drive panel shows them. roots runs on the frame's
// thread and must not wait on a volume; label and space look into one and may block for good on
// a dead share or mapped drive.
class DriveSource {
public:
    virtual ~DriveSource() = default;
    // The volume roots in display order, each ending in its separator ("/", or "C:\" on Windows). False
    // when they can't be read.
    [[nodiscard]] virtual bool roots(std::vector<std::string>& out) = 0;
    // The volume's label, empty when it has none. False when the root is unknown.
    // label and space are called on helper threads, possibly while roots runs, while other
    // volumes are read, and after the scan gave up waiting: they must be safe to call that way.
    [[nodiscard]] virtual bool label(const std::string& root, std::string& out) = 0;
    // Capacity and all free bytes of the volume (not only those available to this user).
    [[nodiscard]] virtual bool space(const std::string& root, std::uint64_t& totalBytes, std::uint64_t& freeBytes) = 0;
};

std::unique_ptr<DriveSource> makeSystemDriveSource();
