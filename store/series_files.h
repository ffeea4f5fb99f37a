// The files of one series directory, found by listing it. Internal to the store.
//
// Presence, read-back and usage all work from this listing rather than from a path per
// calendar day, so a question about a window costs what the directory holds, whatever
// the window's length.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "store/error.h"

namespace store {

// The entry names of the series directory `dir` (other than "." and ".."), in no
// particular order. The listing is taken while no discard of this process has a day aside
// (day::without_moves), so every day that holds a file is listed. Before that, the files
// that a process killed while discarding left aside are settled (day::settle_leftover), so
// that a day put back is listed, and the temporary files that writers killed on the way
// left are swept (day::sweep_leftover: old and unheld), but only those whose day's file
// name `asked` accepts: a leftover of a day outside the question is no concern of it. An asked
// leftover that cannot be settled beside its day's own file is left to the open of that day. A
// directory that does not exist (cleared, or never written) has none. Errors: `io` with the
// directory's path when it cannot be listed, or the settling error of an asked leftover
// whose day has no file. Thread safe.
std::expected<std::vector<std::string>, StoreError> settled_names(
    const std::filesystem::path& dir, const std::function<bool(const std::string&)>& asked);

}  // namespace store
