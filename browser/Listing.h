#pragma once
#include <string>
#include <vector>

#include "platform/DirectoryLister.h"

// Which picture a row of the file list shows.
enum class IconRole { Folder, Up, Audio, Program, Text, Table, Video, Image };

// What the file list makes of one directory item.
struct Classification {
    const char* typeLabel = nullptr;  // "Folder", "Txt", ...; null: not listed
    bool counted = false;             // counts towards "Files: "
    IconRole icon = IconRole::Folder;
};

// Folders are listed as "Folder" whatever their name ("." is left out, ".." is listed but
// not counted). Regular files are listed when their name ends in a known ending, whatever its
// ASCII case, or, without one, as "App" when they carry an execute bit (programs here have no
// ending). Anything else (FIFOs, sockets, devices, broken links) is not listed.
[[nodiscard]] Classification classifyItem(const DirectoryItem& item);

// The icon goes by substrings anywhere in the name, whatever their case, so it can differ from
// the type: song.mp3.lnk is a shortcut with the audio icon.
[[nodiscard]] IconRole iconRoleFor(const std::string& name);

// The order a listing is shown in: "." and ".." first, then by name without regard to ASCII
// case (letters compared as capitals, as the case-insensitive file systems keep their
// folders), byte order between names that differ in case only.
void sortListing(std::vector<DirectoryItem>& items);
