#pragma once
// A folder of the vault's own that no other user can enter (src/Saves and its drafts folder),
// and the files the vault reads back from it: the login record, the stage file, the preferences
// and the lock file. Whoever else could write there could replace what the vault trusts, so
// the folder is made private before anything in it is read, and a file in it that another user
// owns, or that others may change, is refused instead of used.
#include <cstddef>
#include <string>

#include "platform/DurableFile.h"

namespace PrivateFolder {

// Creates folder (its parent must exist) so that only this user can list, enter or change it:
// mode 0700 on Linux; on Windows an access list of its own (this user, SYSTEM and the
// Administrators, nothing inherited from the parent), which what is made inside it inherits. A
// folder already there is taken when it is a folder itself, not a link, and belongs to this
// user; any access it grants others is taken away. False, saying why in error, otherwise.
[[nodiscard]] bool ensure(const std::string& folder, std::string& error);

// Whether anything (a link included) is there under name.
[[nodiscard]] bool exists(const std::string& name);

// Reads path, one of the vault's own files in such a folder, as DurableFile::readRegular does,
// except that a link in its place is not followed and the file is checked once it is open (so
// swapping it after the check changes nothing): a file that belongs to another user, or that
// others may change, is not read (failed, with error naming the file and why, and refused set
// when given).
[[nodiscard]] DurableFile::ReadResult readOwn(const std::string& path, std::size_t maxBytes, std::string& content,
                                              std::string& error, bool* refused = nullptr);

// Whether path, when it is there, is a file readOwn would take; a missing file passes. False,
// saying why in error, for one it would refuse or could not look at.
[[nodiscard]] bool acceptable(const std::string& path, std::string& error);

}  // namespace PrivateFolder
