/*
 * Resolves the per-user data directory by trying XDG_DATA_HOME, then HOME, through the passed
 * Environment, so tests can supply a map instead of the process's variables; only a path is
 * computed, nothing on disk is touched.
 */
#include "desktop/user_folders.h"

#include <cstdlib>
#include <optional>

namespace quandrel_lib {
namespace {

std::optional<std::filesystem::path> absolute(const Environment& env, const char* name) {
  const char* value = env(name);
  // A null value and an empty one both count as unset.
  if (!value || !*value) return std::nullopt;
  std::filesystem::path path(value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

std::expected<std::filesystem::path, std::string> data_directory(std::string_view identifier,
                                                                 const Environment& env) {
  if (auto data = absolute(env, "XDG_DATA_HOME")) return *data / identifier;
  if (auto home = absolute(env, "HOME")) return *home / ".local" / "share" / identifier;
  return std::unexpected(
      "cannot resolve the data directory: neither XDG_DATA_HOME nor HOME is an absolute path");
}

const char* process_environment(const char* name) { return std::getenv(name); }

}  // namespace quandrel_lib
