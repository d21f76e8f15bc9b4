// The file list over arbitrary names: classifyItem, sortListing and the path helpers. The input
// is cut at NUL bytes (which no file name holds); each piece's first byte chooses the item's kind
// and execute bit, the rest is its name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "FuzzSupport.h"
#include "browser/Listing.h"
#include "platform/Paths.h"

namespace {

using fuzz::require;

// Bounds the pairwise check in checkSort to 48 * 47 / 2 = 1128 comparisons per input.
constexpr std::size_t kMaxItems = 48;

// Turns the input into items, ignoring what follows the last one allowed. A piece that starts with
// byte 4 becomes a File (4 % 3 = 1) with the execute bit set (4 & 4), named by the bytes after it.
std::vector<DirectoryItem> itemsFrom(const std::string& text) {
    std::vector<DirectoryItem> items;
    std::size_t start = 0;
    while (start < text.size() && items.size() < kMaxItems) {
        std::size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        DirectoryItem item;
        // Two NULs in a row make an empty piece, which has no flag byte to read; its item stays as
        // DirectoryItem constructs it. A NUL at the very end adds no further item, because start
        // then equals the size.
        if (end > start) {
            const auto flags = static_cast<unsigned char>(text[start]);
            item.kind = flags % 3 == 0 ? ItemKind::Folder : flags % 3 == 1 ? ItemKind::File : ItemKind::Other;
            item.executable = (flags & 4) != 0;
            item.name = text.substr(start + 1, end - start - 1);
        }
        items.push_back(item);
        start = end + 1;
    }
    return items;
}

std::vector<std::string> namesOf(const std::vector<DirectoryItem>& items) {
    std::vector<std::string> names;
    for (const DirectoryItem& item : items) names.push_back(item.name);
    return names;
}

// Takes its own copy, so the caller's arrangement is still there for the next comparison.
std::vector<std::string> sortedNames(std::vector<DirectoryItem> items) {
    sortListing(items);
    return namesOf(items);
}

// The documented order: ".", "..", then names with ASCII letters as capitals, bytes unsigned,
// and byte order between names that differ in case only.
bool documentedBefore(const std::string& a, const std::string& b) {
    const auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    const auto upper = [](char c) {
        // Unsigned, so a byte of 0x80 or more sorts after ASCII even where char is signed.
        const auto u = static_cast<unsigned char>(c);
        return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 32) : u;
    };
    const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                   [&](char x, char y) { return upper(x) < upper(y); });
    const bool greater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                      [&](char x, char y) { return upper(x) < upper(y); });
    // If neither name comes first with case ignored, they have the same length and differ at most
    // in case, so comparing a.size() bytes stays inside both. "Ab" then precedes "aB" (0x41 before
    // 0x61), and identical names give false both ways, as a strict order needs.
    if (less || greater) return less;
    return std::memcmp(a.data(), b.data(), a.size()) < 0;  // same length here
}

void checkClassification(const DirectoryItem& item) {
    // An empty result means the item is left out of the list. It compares unequal to every
    // EntryKind, so the equality checks below also demand that the item is listed.
    const std::optional<EntryKind> c = classifyItem(item);
    switch (item.kind) {
        case ItemKind::Other:
            require(!c, "only folders and files are listed");
            break;
        case ItemKind::Folder:
            require(item.name == "." ? !c : c == (item.name == ".." ? EntryKind::Up : EntryKind::Folder),
                    "folders are Folder whatever their name, \".\" left out, \"..\" Up");
            break;
        case ItemKind::File: {
            require(c != EntryKind::Up && c != EntryKind::Folder, "a file is never a folder");
            // The copy keeps the item's execute bit, so this also checks that the ending wins over
            // the bit.
            DirectoryItem withText = item;
            withText.name += ".txt";
            require(classifyItem(withText) == EntryKind::Text, "a name ending in .txt is a text file");
            // Endings ignore case: a capitalised one lists as the same kind.
            DirectoryItem shouting = item;
            shouting.name += ".TXT";
            require(classifyItem(shouting) == EntryKind::Text, "endings ignore case");
            // A file listed without the bit must owe its kind to its name, so setting the bit may
            // not alter it.
            if (c && !item.executable) {
                DirectoryItem withBit = item;
                withBit.executable = true;
                require(classifyItem(withBit) == c, "an execute bit does not change a known ending's kind");
            }
            // Read the other way round: a file with the execute bit, or with an ending
            // kindByEnding knows, has to be listed.
            if (!c) require(!item.executable && !kindByEnding(item.name), "a file is left out only without ending or bit");
            break;
        }
    }
}

void checkSort(const std::vector<DirectoryItem>& items) {
    std::vector<DirectoryItem> sorted = items;
    sortListing(sorted);
    // The same items come out, in the documented order.
    const auto key = [](const DirectoryItem& i) { return std::make_tuple(i.name, static_cast<int>(i.kind), i.executable); };
    std::vector<std::tuple<std::string, int, bool>> before;
    std::vector<std::tuple<std::string, int, bool>> after;
    for (const DirectoryItem& i : items) before.push_back(key(i));
    for (const DirectoryItem& i : sorted) after.push_back(key(i));
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    require(before == after, "sorting keeps every item");
    // Compares every pair rather than neighbours only, so the check does not lean on the order
    // being transitive. Asking that the later name is not before the earlier one lets duplicate
    // names stand.
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        for (std::size_t j = i + 1; j < sorted.size(); ++j) {
            require(!documentedBefore(sorted[j].name, sorted[i].name), "the listing is in the documented order");
        }
    }
    // A strict weak ordering (here a total order of names) sorts every arrangement the same way:
    // the input reversed, and each permutation of its first three items.
    std::vector<DirectoryItem> reversed(items.rbegin(), items.rend());
    // Only names are compared: items with the same name but different kinds may come out in either
    // order.
    require(sortedNames(reversed) == namesOf(sorted), "the order does not depend on the input order");
    std::vector<DirectoryItem> few(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(3, items.size())));
    const std::vector<std::string> fewSorted = sortedNames(few);
    // Permutes positions rather than items, so equal names still count as separate and the items
    // need no ordering of their own.
    std::vector<std::size_t> order(few.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Starts from 0, 1, 2, which fewSorted already covers, and visits the other five arrangements
    // before next_permutation wraps round and returns false. With fewer than two items it never
    // runs.
    while (std::next_permutation(order.begin(), order.end())) {
        std::vector<DirectoryItem> arranged;
        for (const std::size_t i : order) arranged.push_back(few[i]);
        require(sortedNames(arranged) == fewSorted, "every arrangement of three names sorts the same");
    }
}

void checkPaths(const std::string& folder, const std::string& name, const std::string& path) {
    const std::string asFolder = Paths::asFolder(folder);
    if (folder.empty()) {
        require(asFolder.empty(), "an empty folder stays empty");
    } else {
        // "a" must become "a/", while "a/" stays as it is.
        require(asFolder.back() == '/' && asFolder.compare(0, folder.size(), folder) == 0 &&
                    asFolder.size() - folder.size() == (folder.back() == '/' ? 0u : 1u),
                "asFolder adds the one separator the folder lacks");
    }
    require(Paths::asFolder(asFolder) == asFolder, "asFolder is idempotent");
    // With an empty folder this means the name alone, with no leading separator.
    require(Paths::join(folder, name) == asFolder + name, "join is asFolder plus the name");
    // A name may hold a slash here, since the input is arbitrary; joining "b/c" would give back
    // only "c", so such names are skipped.
    if (name.find('/') == std::string::npos) {
        require(Paths::fileName(Paths::join(folder, name)) == name, "fileName undoes join");
    }
    const std::string last = Paths::fileName(path);
    require(last.find('/') == std::string::npos, "fileName has no separator");
    require(path.size() >= last.size() && path.compare(path.size() - last.size(), last.size(), last) == 0,
            "the path ends in its file name");
    // When the sizes are equal the path has no separator and is its own file name. For "a/b" the
    // byte checked is at 3 - 1 - 1 = 1, the slash.
    if (last.size() < path.size()) require(path[path.size() - last.size() - 1] == '/', "fileName follows a separator");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<DirectoryItem> items = itemsFrom(text);
    for (const DirectoryItem& item : items) checkClassification(item);
    checkSort(items);
    // The first two names serve as folder and name whatever their kinds, and missing ones are
    // empty, which reaches the empty-folder case. The path is the whole raw input, NULs and flag
    // bytes included.
    checkPaths(items.size() > 0 ? items[0].name : std::string(), items.size() > 1 ? items[1].name : std::string(), text);
    return 0;
}
