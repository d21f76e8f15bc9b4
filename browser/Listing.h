#pragma once
// How the file list classifies and orders the items of a folder.
#include <optional>
#include <string>
#include <vector>

#include "platform/DirectoryLister.h"
#include "platform/EntryKind.h"

// The kind the file list shows an item as; none when it is not listed. Folders are listed as
// Folder whatever their name ("." is left out, ".." is Up). Regular files are listed when their
// name ends in a known ending (platform/EntryKind.h), whatever its ASCII case, as that ending's
// kind whatever their execute bits, or, without one, as Executable when they carry an execute
// bit. Anything else (FIFOs, sockets, devices, broken links) is not listed.
[[nodiscard]] std::optional<EntryKind> classifyItem(const DirectoryItem& item);

// The order a listing is shown in: "." and ".." first, then by name without regard to ASCII
// case (letters compared as capitals, as the case-insensitive file systems keep their
// folders), byte order between names that differ in case only.
void sortListing(std::vector<DirectoryItem>& items);
