#include "browser/Listing.h"

#include <algorithm>

#include "platform/ListedEndings.h"
#include "platform/Strings.h"

namespace {

bool contains(const std::string& name, const char* part) { return containsIgnoringCase(name, part); }

}  // namespace

Classification classifyItem(const DirectoryItem& item) {
    const std::string& name = item.name;
    if (item.kind == ItemKind::Folder) {
        // Only the two navigation entries are special: folder names may well end in dots
        // here, and such a folder is an ordinary one.
        if (name == ".") return {};
        return {"Folder", name != "..", iconRoleFor(name)};
    }
    if (item.kind != ItemKind::File) return {};
    if (const char* typeLabel = listedTypeOf(name)) return {typeLabel, true, iconRoleFor(name)};
    // Its name says nothing about it, so neither may its icon.
    if (item.executable) return {"App", true, IconRole::Program};
    return {};
}

IconRole iconRoleFor(const std::string& name) {
    if (name == "..") return IconRole::Up;
    if (contains(name, ".wav") || contains(name, ".mp3")) return IconRole::Audio;
    if (contains(name, ".exe") || contains(name, ".lnk") || contains(name, ".url")) return IconRole::Program;
    if (contains(name, ".txt") || contains(name, ".html")) return IconRole::Text;
    if (contains(name, ".css")) return IconRole::Text;
    if (contains(name, ".csv")) return IconRole::Table;
    if (contains(name, ".mp4")) return IconRole::Video;
    if (contains(name, ".png") || contains(name, ".jpg")) return IconRole::Image;
    return IconRole::Folder;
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
