#pragma once
#include <memory>
#include <string>
#include <vector>

// What a directory item is once links are followed. Only folders and regular files can be
// browsed or opened; FIFOs, sockets, devices and broken links are Other.
enum class ItemKind { Folder, File, Other };

struct DirectoryItem {
    std::string name;  // raw bytes as the file system holds them
    ItemKind kind = ItemKind::Other;
    // A regular file with any execute bit set. Only looked up where it matters: for a regular
    // file whose name has a listed ending (platform/EntryKind.h) it may stay false.
    bool executable = false;
};

// Enumerates one directory in the order the file system returns its entries.
class DirectoryLister {
public:
    virtual ~DirectoryLister() = default;
    // Replaces out with the entries of directory; "." and ".." are included except in the
    // root of a volume. False when the directory can't be listed.
    [[nodiscard]] virtual bool list(const std::string& directory, std::vector<DirectoryItem>& out) = 0;
    // The same, saying why not in words for the user when it fails. why stays empty when there
    // is no such folder (a path still being typed), which is nothing to report, and from a
    // lister that can't tell a missing folder from an unreadable one.
    [[nodiscard]] virtual bool list(const std::string& directory, std::vector<DirectoryItem>& out, std::string& why) {
        why.clear();
        return list(directory, out);
    }
};

std::unique_ptr<DirectoryLister> makeSystemDirectoryLister();
