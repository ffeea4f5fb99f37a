// The names in one directory, read with the system's own calls so that every failure keeps
// its error number. Internal to the store.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace store {

// The entry names of `directory` other than "." and "..", in the order the system gives
// them; the error number (ENOENT when it does not exist) when it cannot be read.
std::expected<std::vector<std::string>, int> list_names(const std::filesystem::path& directory);

}  // namespace store
