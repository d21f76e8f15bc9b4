#pragma once
// The vault's small state files hold lines of "<key><number>" (the stage file, the preference
// files). One reader for all of them.
#include <cstdint>
#include <functional>
#include <string>

namespace KeyNumberFile {

// The largest such file that is read; anything longer is not one of the vault's.
inline constexpr std::size_t sizeLimit = 1 << 20;

// Calls found with the number after key, for every line of the file at path that holds key
// (in file order) and has a usable number there: leading white space, an optional sign, then
// digits up to the first non-digit ("7abc" is 7); no digits, or a number an int32 can't hold,
// is skipped. A missing file, or one that is not a regular file of at most sizeLimit bytes,
// has no lines; so has one PrivateFolder::readOwn refuses (a link, another user's file, one
// others may change), which is said on standard error.
void read(const std::string& path, const std::string& key, const std::function<void(std::int32_t)>& found);

}  // namespace KeyNumberFile
