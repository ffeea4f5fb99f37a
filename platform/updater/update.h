// The updater's two operations as blocking functions, run on the plug-in's worker
// thread (updater_plugin.h): check for a newer release, and download, verify and
// install one.
//
// check_for_update: one GET of the manifest at the endpoint (at most kMaxManifestBytes),
// answering the release when it is for this target and newer than the running version
// by semantic-version precedence, and nothing otherwise (the same version, a downgrade,
// another target).
//
// download_and_install: refuses at once a signature by another key or of the legacy
// form; creates the new program beside the installed one; downloads the package into it,
// hashing as it goes, sending Started (the size the server or else the manifest
// announces, when either does), one Progress per piece and Finished; then verifies the
// signature, its trusted comment and that the comment is "quandrel <version> <target>",
// and only then puts the new program in place (replacement.h). A package longer than the
// size announced, shorter than the manifest's size, or of more than kMaxPackageBytes is
// refused as soon as that is known. Any failure leaves the installed program untouched
// and no temporary file behind; a download killed part way leaves one, which the next
// download removes (replacement.h).
//
// Every failure is a sentence for the user. Both stop early, failing, once `stop` is
// requested. Thread safe: each call uses only its arguments.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/updater/config.h"
#include "platform/updater/download_event.h"
#include "platform/updater/manifest.h"

namespace platform::updater {

// A package of unknown size is refused past this many bytes.
inline constexpr std::uint64_t kMaxPackageBytes = std::uint64_t{1} << 30;

std::expected<std::optional<Release>, std::string> check_for_update(const CheckedConfig& config,
                                                                    std::stop_token stop = {});

std::expected<void, std::string> download_and_install(
    const CheckedConfig& config, const Release& release,
    const std::function<void(const DownloadEvent&)>& on_event, std::stop_token stop = {});

}  // namespace platform::updater
