// The updater settings of the release program: fixed when the program is built, never
// read from a file, the environment or the arguments.
//
// The endpoint is the manifest on the maker's web site; the public key is the release
// key's (its secret half signs packages with scripts/sign-release and is kept outside the
// repository); the target names this build's platform in manifests.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/updater/config.h"

namespace platform::updater {

inline constexpr std::string_view kReleaseEndpoint = "https://quandrel.app/updates/latest.json";

// The base64 text of the release key's minisign public-key file (key id CC109A251CCD0703).
inline constexpr std::string_view kReleasePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQ0MxMDlBMjUxQ0NEMDcwMwpSV1FEQjgwY0pab1F6"
    "RHp1ajhRcElXWFovN014K21yaDVDT0RtaXFxOCt6ZWdVMUIxTitlc011Uwo=";

// The running release's version, what offers are compared against.
inline constexpr std::string_view kReleaseVersion = "1.0.6";

#if defined(__x86_64__)
inline constexpr std::string_view kReleaseTarget = "linux-x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view kReleaseTarget = "linux-aarch64";
#else
#error "no update target is defined for this platform"
#endif

// The release settings, replacing the program installed at `installed`: the resolved
// path of the running program as start-up recorded it, the same path the process
// facility's restart starts (never /proc/self/exe read later, which names the old,
// deleted file once an update is in place). The system's certificate store is trusted.
UpdaterConfig release_config(const std::filesystem::path& installed);

}  // namespace platform::updater
