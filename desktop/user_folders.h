// The per-user data folder the program starts with, resolved from the environment as the XDG
// base-directory rules say (a variable that is unset, empty or not an absolute path is
// ignored). Nothing here creates it.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quandrel_lib {

// The environment as the resolvers read it: the value of a variable, or null.
using Environment = std::function<const char*(const char*)>;

// The per-user application data directory: $XDG_DATA_HOME, else $HOME/.local/share,
// joined with the bundle identifier. Resolved, not created. An error when neither
// variable names an absolute folder.
std::expected<std::filesystem::path, std::string> data_directory(std::string_view identifier,
                                                                 const Environment& env);

// The process's own environment.
const char* process_environment(const char* name);

}  // namespace quandrel_lib
