#pragma once
#include <string>

// Path syntax of the file system the browser shows: every place that builds a path from a
// folder and a name goes through here, so a folder typed with or without its final separator
// gives the same result.
namespace Paths {

// folder + name with exactly the separator between them that the folder lacks. An empty folder
// gives name unchanged.
[[nodiscard]] std::string join(const std::string& folder, const std::string& name);

// The folder's path ending in the separator (unchanged when it already does, or is empty).
[[nodiscard]] std::string asFolder(const std::string& folder);

// The last component of a path: what follows the last separator.
[[nodiscard]] std::string fileName(const std::string& path);

// text with its line breaks as the system's text files hold them ("\r\n" on Windows, "\n"
// elsewhere). Every preference, record, document and export is written through it.
[[nodiscard]] std::string asTextFile(const std::string& text);

// Which names the system can hold a file under: POSIX refuses only "/", NUL, "." and ".."; Windows
// also its reserved characters, names ending in a dot or a space, and device names.
enum class NameRules { posix, windows };
[[nodiscard]] NameRules nameRules();

}  // namespace Paths
