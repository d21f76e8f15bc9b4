// Windows path syntax: "\" is the separator, though "/" is accepted wherever a path is read, and
// a drive root ("C:\") is a folder that already ends in its separator.
// Leaves out: UNC roots are not treated specially ("\\server\share" joins like any folder).
#include "platform/Paths.h"

namespace Paths {
namespace {

bool endsInSeparator(const std::string& folder) {
    return !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
}

}  // namespace

std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty() || endsInSeparator(folder)) return folder + name;
    return folder + "\\" + name;
}

std::string asFolder(const std::string& folder) {
    if (folder.empty() || endsInSeparator(folder)) return folder;
    return folder + "\\";
}

std::string fileName(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    if (separator != std::string::npos) return path.substr(separator + 1);
    // "C:name" names a file in drive C's current folder.
    if (path.size() >= 2 && path[1] == ':') return path.substr(2);
    return path;
}

std::string asTextFile(const std::string& text) {
    // What a file opened in text mode holds, except that a "\r\n" already there is not made
    // "\r\r\n": a text that came from a Windows file keeps one line break per line.
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

NameRules nameRules() { return NameRules::windows; }

}  // namespace Paths
