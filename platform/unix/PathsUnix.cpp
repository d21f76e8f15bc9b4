/*
 * Handles paths purely as text with '/' as the separator; nothing here reads the disk or resolves
 * "." and "..".
 */
#include "platform/Paths.h"

namespace Paths {

std::string join(const std::string& folder, const std::string& name) {
    // An empty folder gets no slash: "/name" would mean the root, not the working folder.
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string asFolder(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + "/";
}

std::string fileName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string asTextFile(const std::string& text) { return text; }

NameRules nameRules() { return NameRules::posix; }

}  // namespace Paths
