#pragma once
// A folder of the vault's own that no other user can enter: where the vault keeps files whose
// names alone would say something about the user's documents.
#include <string>

namespace PrivateFolder {

// Creates folder (its parent must exist) so that only this user can list, enter or change it,
// where the system has such modes. A folder already there is taken when it is a folder itself,
// not a link, and belongs to this user; any access it grants others is taken away. False, saying
// why in error, otherwise.
[[nodiscard]] bool ensure(const std::string& folder, std::string& error);

}  // namespace PrivateFolder
