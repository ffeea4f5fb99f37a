/*
 * Checks an UpdaterConfig field by field, returning the first failure's sentence, and on success
 * moves it into a CheckedConfig with the parsed key and version.
 */
#include "platform/updater/config.h"

namespace platform::updater {

std::expected<CheckedConfig, std::string> check_config(UpdaterConfig config) {
  if (!config.endpoint.starts_with("https://")) {
    return std::unexpected("The update endpoint must be an https URL, not \"" + config.endpoint +
                           "\".");
  }
  auto key = parse_public_key(config.pubkey);
  if (!key) return std::unexpected(key.error());
  auto current = parse_semantic_version(config.current_version);
  if (!current) {
    return std::unexpected("The running version \"" + config.current_version +
                           "\" is not a semantic version.");
  }
  if (config.target.empty()) return std::unexpected("The update target is empty.");
  // For example "/opt/app" passes, while "/opt/app/" has no filename and "app" is relative.
  if (!config.install_path.is_absolute() || !config.install_path.has_filename()) {
    return std::unexpected("The install path \"" + config.install_path.string() +
                           "\" does not name a file by an absolute path.");
  }
  return CheckedConfig{std::move(config), *key, std::move(*current)};
}

}  // namespace platform::updater
