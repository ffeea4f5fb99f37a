// The release manifest: the one JSON document the updater reads at its endpoint, telling
// which release is current for each target and where its package is.
//
//   {"version": "1.0.7", "target": "linux-x86_64",
//    "url": "https://quandrel.app/updates/quandrel-1.0.7-linux-x86_64",
//    "bytes": 23456789, "minisig": "untrusted comment: ...\n...\ntrusted comment: ...\n...\n"}
//
// `version` is a semantic version; `url` the package's address, https only; `bytes` the
// package's size, optional (it announces the size when the server sends none, and a
// package longer than it is refused); `minisig` the text of the package's signature file
// (minisign.h), signed with the trusted comment "quandrel <version> <target>", which
// binds the package to the version offered (the manifest itself is protected only by
// TLS). Members not named here are ignored. scripts/sign-release writes this document.
//
// Pure and thread safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "platform/updater/minisign.h"
#include "platform/updater/semantic_version.h"

namespace platform::updater {

// A manifest of more bytes than this is refused before it is read.
inline constexpr std::size_t kMaxManifestBytes = 64 * 1024;

// The manifest as its JSON document holds it, unchecked.
struct ManifestDocument {
  std::string version;
  std::string target;
  std::string url;
  std::optional<std::uint64_t> bytes = std::nullopt;
  std::string minisig = {};
};

constexpr auto json_declaration(std::type_identity<ManifestDocument>) {
  using namespace platform::json;
  return record<ManifestDocument>(
      "struct Manifest", required("version", &ManifestDocument::version),
      required("target", &ManifestDocument::target), required("url", &ManifestDocument::url),
      optional("bytes", &ManifestDocument::bytes), required("minisig", &ManifestDocument::minisig));
}

// A manifest's release, checked.
struct Release {
  std::string version_text;  // as the manifest writes it
  SemanticVersion version;
  std::string target;
  std::string url;
  std::optional<std::uint64_t> bytes;
  Signature signature;
};

// The release of manifest text `text`, checked: JSON of the form above, a semantic
// version, an https url and a signature of minisign's form. A failure is a sentence.
std::expected<Release, std::string> parse_manifest(std::string_view text);

// The trusted comment a package of `release` must be signed with.
std::string expected_trusted_comment(const Release& release);

}  // namespace platform::updater
