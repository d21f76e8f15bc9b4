#pragma once
#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "platform/DriveSource.h"

// Reads the volumes' sizes with a bounded wait. A network share whose server is gone blocks
// the size query for good, and start-up and every rescan would block with it: each query runs
// on a helper thread, and a volume that does not answer in time is left out.

struct VolumeSpace {
    bool read = false;  // false: unreadable or not answering; the volume is left out
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0;
};

// The queries that did not answer in time, kept across rescans by the App: a volume whose
// query is still stuck is left out at once, without a second thread or another wait.
struct DriveSizeProbes {
    // How long a scan waits, at most, for all of its volumes together.
    std::chrono::milliseconds wait{2000};
    std::map<std::string, std::future<VolumeSpace>> unanswered;

    // True while the query started for root by an earlier scan has not returned.
    [[nodiscard]] bool stuck(const std::string& root) const;
};

// The sizes of roots, in their order. A root that does not answer within probes.wait gets one
// line on standard error when it stops answering (not again while it stays stuck).
[[nodiscard]] std::vector<VolumeSpace> readVolumeSpaces(DriveSource& source, const std::vector<std::string>& roots,
                                                        DriveSizeProbes& probes);
