/*
 * Assembles the updater settings from build-time constants and the caller's installed path;
 * ca_bundle stays empty, so fetch sets no bundle and libcurl uses its default certificate store.
 */
#include "platform/updater/release_config.h"

namespace platform::updater {

UpdaterConfig release_config(const std::filesystem::path& installed) {
  return UpdaterConfig{.endpoint = std::string(kReleaseEndpoint),
                       .pubkey = std::string(kReleasePublicKey),
                       .install_path = installed,
                       .current_version = std::string(kReleaseVersion),
                       .target = std::string(kReleaseTarget),
                       .ca_bundle = std::nullopt};
}

}  // namespace platform::updater
