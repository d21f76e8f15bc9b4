#pragma once
#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Background.h"
#include "platform/DriveSource.h"

// Reads the volumes' labels and sizes with a bounded wait. A network share whose server is gone
// (or a mapped drive on Windows) blocks these queries for good, and start-up and every rescan
// would block with it: each volume is read on a helper thread that shares ownership of the
// source, and a volume that does not answer in time is left out.

struct VolumeSpace {
    bool read = false;  // false: unreadable or not answering; the volume is left out
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0;
    std::string label;  // empty when the volume has none or it can't be read
};

// The queries that did not answer in time, kept across rescans by the App: a volume whose
// query is still stuck is left out at once, without a second thread or another wait.
struct DriveSizeProbes {
    // How long a scan waits, at most, for all of its volumes together.
    std::chrono::milliseconds wait{2000};
    // Starts the queries' threads; the App sets its Services' starter before each scan.
    ThreadStarter* threads = &systemThreadStarter();
    std::map<std::string, std::future<VolumeSpace>> unanswered;
    // Set by a scan that could not start a thread for a volume (which is then left out); the
    // App shows it on the status line and clears it.
    std::string problem;

    // True while the query started for root by an earlier scan has not returned.
    [[nodiscard]] bool stuck(const std::string& root) const;
};

// The labels and sizes of roots, in their order. A root that does not answer within probes.wait
// gets one line on standard error when it stops answering (not again while it stays stuck).
[[nodiscard]] std::vector<VolumeSpace> readVolumeSpaces(const std::shared_ptr<DriveSource>& source,
                                                        const std::vector<std::string>& roots,
                                                        DriveSizeProbes& probes);
