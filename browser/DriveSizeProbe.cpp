#include "browser/DriveSizeProbe.h"

#include <iostream>
#include <iterator>

#include "platform/Background.h"
#include "platform/DiagnosticText.h"

namespace {

VolumeSpace queryVolume(DriveSource& source, const std::string& root) {
    VolumeSpace space;
    // A label that can't be read is shown like an empty one.
    if (!source.label(root, space.label)) space.label.clear();
    space.read = source.space(root, space.totalBytes, space.freeBytes);
    return space;
}

bool answered(const std::future<VolumeSpace>& reply) {
    return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The thread owns its copy of the root and a share of the source, so a query that returns after
// the scan gave up (or after the App and main are gone) touches only what it owns. An invalid
// future: no thread could be started.
std::future<VolumeSpace> startQuery(ThreadStarter& threads, const std::shared_ptr<DriveSource>& source,
                                    const std::string& root) {
    return Background::run(threads, [source, root] { return queryVolume(*source, root); });
}

}  // namespace

bool DriveSizeProbes::stuck(const std::string& root) const {
    const auto found = unanswered.find(root);
    return found != unanswered.end() && !answered(found->second);
}

std::vector<VolumeSpace> readVolumeSpaces(const std::shared_ptr<DriveSource>& source,
                                          const std::vector<std::string>& roots, DriveSizeProbes& probes) {
    // A query that has returned since the last scan is done with; its volume is asked afresh.
    for (auto it = probes.unanswered.begin(); it != probes.unanswered.end();) {
        it = answered(it->second) ? probes.unanswered.erase(it) : std::next(it);
    }

    // All queries run at once against one deadline, so several dead shares cost one wait.
    std::vector<std::future<VolumeSpace>> replies(roots.size());
    for (std::size_t i = 0; i < roots.size(); ++i) {
        if (probes.unanswered.count(roots[i]) != 0) continue;  // still stuck from an earlier scan
        replies[i] = startQuery(*probes.threads, source, roots[i]);
        if (!replies[i].valid()) {
            DiagnosticText::writeLine(std::cerr, "Drive not read, no thread could be started: " + roots[i]);
            probes.problem = "Drive not read, no thread could be started: " + roots[i];
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + probes.wait;

    std::vector<VolumeSpace> spaces(roots.size());
    for (std::size_t i = 0; i < roots.size(); ++i) {
        if (!replies[i].valid()) continue;
        if (replies[i].wait_until(deadline) == std::future_status::ready) {
            spaces[i] = replies[i].get();
            continue;
        }
        DiagnosticText::writeLine(std::cerr, "Drive not answering, left out: " + roots[i]);
        probes.unanswered[roots[i]] = std::move(replies[i]);
    }
    return spaces;
}
