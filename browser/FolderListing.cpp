/*
 * Lists a folder away from the frame. readFolder starts a helper thread that fetches the items and
 * turns them into sorted, shortened rows; the ListedFolder comes back through the future in reply.
 * The frame then polls with take and becameOverdue, neither of which blocks. A valid reply is what
 * marks a request as pending, so starting, taking and forgetting all work by changing that one
 * member.
 */
#include "browser/FolderListing.h"

#include <chrono>

#include "platform/Background.h"
#include "ui/DisplayText.h"
#include "platform/ThreadPriority.h"

namespace {

constexpr std::size_t maxShownCharacters = 20;
constexpr std::size_t shortenedCharacters = 13;

}  // namespace

std::vector<ListedRow> rowsOf(std::vector<DirectoryItem>& items) {
    sortListing(items);
    std::vector<ListedRow> rows;
    rows.reserve(items.size());
    for (DirectoryItem& item : items) {
        const std::optional<EntryKind> kind = classifyItem(item);
        if (!kind) continue;
        ListedRow row;
        row.shown = displayLine(item.name);
        // Both limits count characters of the shown form, not bytes of the name: 20 stay whole,
        // while 21 become 13 plus the dots, 16 in all.
        if (row.shown.getSize() > maxShownCharacters) row.shown = row.shown.substring(0, shortenedCharacters) + "...";
        row.name = std::move(item.name);
        row.kind = *kind;
        rows.push_back(std::move(row));
    }
    return rows;
}

bool FolderListing::readFolder(std::shared_ptr<DirectoryLister> lister, const std::string& path, sf::Time now) {
    forget();
    std::future<ListedFolder> answer = Background::run(*threads, [lister = std::move(lister), path] {
        // A folder of many thousand entries takes a while; the frame comes first meanwhile.
        static_cast<void>(ThreadPriority::lowerForBackgroundWork());
        ListedFolder folder;
        folder.path = path;
        std::vector<DirectoryItem> items;
        folder.listed = lister->list(path, items, folder.whyNot);
        if (folder.listed) folder.rows = rowsOf(items);
        return folder;
    });
    if (!answer.valid()) return false;
    reply = std::move(answer);
    requestedPath = path;
    startedAt = now;
    overdueReported = false;
    return true;
}

bool FolderListing::take(ListedFolder& out) {
    if (!reply.valid() || reply.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    // get() leaves the future invalid, so the same result cannot be taken twice and pending()
    // turns false.
    out = reply.get();
    requestedPath.clear();
    return true;
}

bool FolderListing::becameOverdue(sf::Time now) {
    if (!reply.valid() || overdueReported || now - startedAt <= wait) return false;
    overdueReported = true;
    return true;
}

void FolderListing::forget() {
    // Dropping the future never waits: the thread owns the promise and writes into the shared
    // state alone.
    reply = std::future<ListedFolder>();
    requestedPath.clear();
    overdueReported = false;
}
