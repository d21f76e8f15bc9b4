#pragma once
// Paths as the wide-character Win32 calls take them, for every layer that hands a path to the
// system: UTF-8 becomes UTF-16, and a long absolute path gets the "\\?\" form, which lifts the
// 260-character limit (folders stop at 248) on every Windows, manifest or not.
// Leaves out: relative paths stay relative while they are short; "\\.\" device paths and paths
// already in the "\\?\" form are handed on unchanged.
#include <cstddef>
#include <string>

namespace Win32Path {

// Paths of this many UTF-16 units or more get the prefix: below it every call, folder creation
// included (MAX_PATH - 12), takes the usual form.
constexpr std::size_t prefixFrom = 248;

// path in the form the wide calls take. A long path is first made full (GetFullPathNameW: the
// current folder, the drive's current folder, "/", "." and ".." are resolved, as the system would
// before the prefix turns that off), then prefixed: "C:\..." as "\\?\C:\...", "\\server\share\..."
// as "\\?\UNC\server\share\...". False on bytes that are not UTF-8.
[[nodiscard]] bool toSystem(const std::string& path, std::wstring& out);

// A path the system gave back ("\\?\C:\x", "\\?\UNC\server\share\x") in the usual form, for
// showing and for building other paths from; the prefix stays on a path that needs it (as long
// as prefixFrom, or with a component the usual form would change: a trailing dot or space).
[[nodiscard]] std::string fromSystem(const std::wstring& path);

}  // namespace Win32Path
