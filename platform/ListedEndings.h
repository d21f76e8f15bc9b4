#pragma once
// The endings by which the file list knows a file's type, with the type each stands for. Shared
// by the listing, which classifies names by them, and the system listers: a regular file whose
// name has one of them needs nothing but its name, so they look no further at it.
#include <string>

#include "platform/Strings.h"

struct ListedEnding {
    const char* ending;
    const char* typeLabel;
};

// In the order they are tried; matched without regard to ASCII case ("NOTES.TXT", "a.Jpg").
inline constexpr ListedEnding listedEndings[] = {
    {".lnk", "Shortcut"}, {".mp3", "Audio"}, {".wav", "Audio"}, {".png", "Image"},
    {".jpg", "Image"},    {".exe", "App"},   {".txt", "Txt"},   {".html", "Txt"},
    {".css", "Txt"},      {".csv", "Csv"},   {".mp4", "Video"}, {".url", "Url"},
};

// The type of the first listed ending name ends in; null when it has none.
[[nodiscard]] inline const char* listedTypeOf(const std::string& name) {
    for (const ListedEnding& e : listedEndings) {
        if (endsWithIgnoringCase(name, e.ending)) return e.typeLabel;
    }
    return nullptr;
}
