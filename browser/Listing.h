#pragma once
#include <string>

// Which picture a row of the file list shows.
enum class IconRole { Folder, Up, Audio, Program, Text, Table, Video, Image };

// What the file list makes of one directory item.
struct Classification {
    const char* typeLabel = nullptr;  // "Folder", "Txt", ...; null: not listed
    bool counted = false;             // counts towards "Files: "
};

// Folders are listed as "Folder" whatever their name ("." is left out, ".." is listed but
// not counted); files only when their name ends, case-sensitively, in a known ending.
[[nodiscard]] Classification classifyItem(const std::string& name, bool isDirectory);

// The icon goes by substrings anywhere in the name, so it can differ from the type:
// song.mp3.lnk is a shortcut with the audio icon.
[[nodiscard]] IconRole iconRoleFor(const std::string& name);
