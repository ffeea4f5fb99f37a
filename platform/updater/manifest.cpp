/*
 * Turns manifest text into a checked Release through JSON decoding, then checks of the version,
 * the url's scheme and the signature text; each failure becomes a sentence for the user.
 */
#include "platform/updater/manifest.h"

#include "platform/json/json.h"
#include "platform/unicode/text.h"

namespace platform::updater {

namespace {

std::string refused(std::string_view why) {
  return "The update manifest is not valid: " + std::string(why) + ".";
}

}  // namespace

// Checks run in order, and the first one that fails decides the sentence. Only JSON and version
// failures get the "not valid" wording; url and signature failures carry their own sentences.
std::expected<Release, std::string> parse_manifest(std::string_view text) {
  auto read = platform::json::from_text<ManifestDocument>(text);
  if (!read) return std::unexpected(refused(read.error().message()));
  auto version = parse_semantic_version(read->version);
  if (!version) return std::unexpected(refused("\"" + platform::unicode::excerpt(read->version) + "\" is not a version"));
  if (!read->url.starts_with("https://")) {
    return std::unexpected("The update manifest names a package that is not served over https (" +
                           platform::unicode::excerpt(read->url) + ").");
  }
  auto signature = parse_signature(read->minisig);
  if (!signature) return std::unexpected(signature.error());
  return Release{std::move(read->version), std::move(*version), std::move(read->target),
                 std::move(read->url),     read->bytes,         std::move(*signature)};
}

std::string expected_trusted_comment(const Release& release) {
  return "quandrel " + release.version_text + " " + release.target;
}

}  // namespace platform::updater
