#include "browser/Listing.h"

namespace {

bool endsWith(const std::string& name, const char* ending) {
    const std::string tail(ending);
    return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

bool contains(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

struct Ending {
    const char* ending;
    const char* typeLabel;
};

const Ending fileEndings[] = {
    {".lnk", "Shortcut"}, {".mp3", "Audio"}, {".wav", "Audio"}, {".png", "Image"},
    {".jpg", "Image"},    {".exe", "App"},   {".txt", "Txt"},   {".html", "Txt"},
    {".css", "Txt"},      {".csv", "Csv"},   {".mp4", "Video"}, {".url", "Url"},
};

}  // namespace

Classification classifyItem(const std::string& name, bool isDirectory) {
    if (isDirectory) {
        // Only the two navigation entries are special: folder names may well end in dots
        // here, and such a folder is an ordinary one.
        if (name == ".") return {};
        return {"Folder", name != ".."};
    }
    for (const Ending& e : fileEndings) {
        if (endsWith(name, e.ending)) return {e.typeLabel, true};
    }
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
