#pragma once
// Reads a folder on a helper thread, so a file system that stops answering (a share whose server
// is gone, a disk that sleeps) never holds the frame. The thread owns what it uses: a share of
// the lister, its own copy of the path and its own result. Only the newest request counts; an
// older one that answers late is dropped, and one that never answers is left behind.
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <SFML/System/String.hpp>
#include <SFML/System/Time.hpp>

#include "browser/Listing.h"
#include "platform/Background.h"
#include "platform/DirectoryLister.h"


// One row as the file list shows it, worked out on the helper thread.
struct ListedRow {
    std::string name;  // raw bytes, for opening and launching
    EntryKind kind = EntryKind::Folder;
    sf::String shown;  // the name as displayed, shortened
};

struct ListedFolder {
    std::string path;
    bool listed = false;  // false: the folder could not be read
    std::string whyNot;   // why not, for the user; empty when there is no such folder
    std::vector<ListedRow> rows;  // in display order, only what is shown
};

// The rows of a folder's items, sorted: what the helper thread hands back.
[[nodiscard]] std::vector<ListedRow> rowsOf(std::vector<DirectoryItem>& items);

class FolderListing {
public:
    // How long a request may take before it counts as not answering.
    sf::Time wait = sf::seconds(2.f);

    // Starts reading path at time now on a thread from threads, replacing any earlier request.
    // False when no thread could be started; nothing is pending then.
    [[nodiscard]] bool readFolder(std::shared_ptr<DirectoryLister> lister, const std::string& path, sf::Time now);
    // Starts the reading threads; the App sets its Services' starter before each frame.
    ThreadStarter* threads = &systemThreadStarter();
    // The newest request's result, once, when it has arrived.
    [[nodiscard]] bool take(ListedFolder& out);
    // True once, when the pending request has been waited for longer than wait.
    [[nodiscard]] bool becameOverdue(sf::Time now);
    // Drops the pending request; a result it still gives is never shown.
    void forget();
    [[nodiscard]] bool pending() const { return reply.valid(); }
    // Waits up to within for the pending request to answer; true when it has, or none is
    // pending. The frame never calls it; tests and benchmarks do, to see a result in the next frame.
    [[nodiscard]] bool settle(std::chrono::milliseconds within) const {
        if (!reply.valid()) return true;
        // Waited in slices against our own deadline: a timed wait that comes back early would
        // leave the rows unshown in the next frame.
        const auto until = std::chrono::steady_clock::now() + within;
        while (reply.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
            if (std::chrono::steady_clock::now() >= until) return false;
        }
        return true;
    }
    // The path of the pending request (empty when none).
    [[nodiscard]] const std::string& path() const { return requestedPath; }
    // A request is pending and has not yet been reported overdue: at deadline() it will be.
    [[nodiscard]] bool awaitingDeadline() const { return reply.valid() && !overdueReported; }
    [[nodiscard]] sf::Time deadline() const { return startedAt + wait; }

private:
    std::future<ListedFolder> reply;
    std::string requestedPath;
    sf::Time startedAt;
    bool overdueReported = false;
};
