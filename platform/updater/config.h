// What the updater is configured with. The release program fills it with fixed values
// (release_config.h); tests build their own, with a loopback endpoint and a throw-away
// certificate authority. Nothing here is read from the environment or the arguments.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/updater/minisign.h"
#include "platform/updater/semantic_version.h"

namespace platform::updater {

struct UpdaterConfig {
  std::string endpoint;                // https URL of the release manifest
  std::string pubkey;                  // base64 text of the release key's public-key file
  std::filesystem::path install_path;  // the installed program, replaced by an update
                                       // (the path recorded at start-up)
  std::string current_version;         // the running program's semantic version
  std::string target;                  // the build's target, as manifests name it
  // The certificate authorities trusted for the endpoint and the packages, in place of
  // the system's store; only tests set it.
  std::optional<std::filesystem::path> ca_bundle;
};

// A configuration that has been checked, with its key and version read.
struct CheckedConfig {
  UpdaterConfig config;
  PublicKey key;
  SemanticVersion current;
};

// Refuses an endpoint that is not https, a key that is not a minisign public key, a
// current version that is not a semantic version, an empty target and an install path
// that is not absolute; each with a sentence.
std::expected<CheckedConfig, std::string> check_config(UpdaterConfig config);

}  // namespace platform::updater
