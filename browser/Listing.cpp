#include "browser/Listing.h"

#include <algorithm>

std::optional<EntryKind> classifyItem(const DirectoryItem& item) {
    const std::string& name = item.name;
    if (item.kind == ItemKind::Folder) {
        // Only the two navigation entries are special: folder names may well end in dots
        // here, and such a folder is an ordinary one.
        if (name == ".") return std::nullopt;
        return name == ".." ? EntryKind::Up : EntryKind::Folder;
    }
    if (item.kind != ItemKind::File) return std::nullopt;
    if (const std::optional<EntryKind> named = kindByEnding(name)) return named;
    if (item.executable) return EntryKind::Executable;
    return std::nullopt;
}

namespace {

int navigationRank(const std::string& name) {
    if (name == ".") return 0;
    if (name == "..") return 1;
    return 2;
}

// Letters as capitals, every other byte as it is.
std::string foldCase(const std::string& name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    }
    return folded;
}

}  // namespace

void sortListing(std::vector<DirectoryItem>& items) {
    // Keys are made once per item, so each comparison is a plain byte comparison (std::string
    // compares bytes as unsigned, so bytes of other scripts come after ASCII).
    struct Key {
        int rank;
        std::string folded;
        std::size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) keys.push_back({navigationRank(items[i].name), foldCase(items[i].name), i});
    std::sort(keys.begin(), keys.end(), [&items](const Key& a, const Key& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (const int order = a.folded.compare(b.folded); order != 0) return order < 0;
        return items[a.index].name < items[b.index].name;
    });
    std::vector<DirectoryItem> sorted;
    sorted.reserve(items.capacity());
    for (const Key& key : keys) sorted.push_back(std::move(items[key.index]));
    items.swap(sorted);
}
