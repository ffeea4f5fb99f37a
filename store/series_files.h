// The files of one series directory, found by listing it. Internal to the store.
//
// Presence, read-back and usage all work from this listing rather than from a path per
// calendar day, so a question about a window costs what the directory holds, whatever
// the window's length.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "store/error.h"

namespace store {

// The entry names of the series directory `dir` (other than "." and ".."), in no
// particular order, once every file that a process killed while discarding left aside has
// been settled (day::settle_leftover), so that a day put back is listed; a leftover that
// cannot be settled beside its day's own file is left to the open of that day. A directory
// that does not exist (cleared, or never written) has none. Errors: `io` with the
// directory's path when it cannot be listed, or the settling error of a leftover whose day
// has no file. Thread safe.
std::expected<std::vector<std::string>, StoreError> settled_names(const std::filesystem::path& dir);

}  // namespace store
