// Listing the folders of the cache tree.
#pragma once

#include <expected>
#include <filesystem>
#include <vector>

#include "store/error.h"

namespace store {

// The subdirectories of `directory` (a symbolic link to a directory counts), each joined to
// `directory`, sorted by path. A directory that does not exist has none; a failure to list
// it otherwise is `io` with its path. Thread safe.
std::expected<std::vector<std::filesystem::path>, StoreError> subdirectories(
    const std::filesystem::path& directory);

}  // namespace store
