#include "browser/DriveSizeProbe.h"

#include <iostream>
#include <iterator>
#include <system_error>
#include <thread>

namespace {

VolumeSpace querySpace(DriveSource& source, const std::string& root) {
    VolumeSpace space;
    space.read = source.space(root, space.totalBytes, space.freeBytes);
    return space;
}

bool answered(const std::future<VolumeSpace>& reply) {
    return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The thread owns the promise, so a query that returns after the scan gave up (or after the
// App is gone) writes into the shared state only.
std::future<VolumeSpace> startQuery(DriveSource& source, const std::string& root) {
    std::promise<VolumeSpace> promise;
    std::future<VolumeSpace> reply = promise.get_future();
    try {
        std::thread([&source, root, promise = std::move(promise)]() mutable {
            promise.set_value(querySpace(source, root));
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: ask here, unbounded, as a last resort (the lambda, and with it
        // the promise, is gone).
        std::promise<VolumeSpace> direct;
        reply = direct.get_future();
        direct.set_value(querySpace(source, root));
    }
    return reply;
}

}  // namespace

bool DriveSizeProbes::stuck(const std::string& root) const {
    const auto found = unanswered.find(root);
    return found != unanswered.end() && !answered(found->second);
}

std::vector<VolumeSpace> readVolumeSpaces(DriveSource& source, const std::vector<std::string>& roots,
                                          DriveSizeProbes& probes) {
    // A query that has returned since the last scan is done with; its volume is asked afresh.
    for (auto it = probes.unanswered.begin(); it != probes.unanswered.end();) {
        it = answered(it->second) ? probes.unanswered.erase(it) : std::next(it);
    }

    // All queries run at once against one deadline, so several dead shares cost one wait.
    std::vector<std::future<VolumeSpace>> replies(roots.size());
    for (std::size_t i = 0; i < roots.size(); ++i) {
        if (probes.unanswered.count(roots[i]) == 0) replies[i] = startQuery(source, roots[i]);
    }
    const auto deadline = std::chrono::steady_clock::now() + probes.wait;

    std::vector<VolumeSpace> spaces(roots.size());
    for (std::size_t i = 0; i < roots.size(); ++i) {
        if (!replies[i].valid()) continue;  // still stuck from an earlier scan
        if (replies[i].wait_until(deadline) == std::future_status::ready) {
            spaces[i] = replies[i].get();
            continue;
        }
        std::cerr << "Drive not answering, left out: " << roots[i] << std::endl;
        probes.unanswered[roots[i]] = std::move(replies[i]);
    }
    return spaces;
}
