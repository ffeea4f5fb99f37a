// Semantic versions ("1.0.6", "2.0.0-rc.1+build.5") and their precedence, by which the
// updater tells a newer release from the running one.
//
// Parsing follows the semantic-versioning grammar: three numeric fields without leading
// zeros, an optional pre-release of dot-separated identifiers ([0-9A-Za-z-], numeric
// ones without leading zeros) after "-", optional build metadata after "+" (read and
// ignored, as precedence ignores it). Precedence compares the numeric fields, then ranks a
// pre-release below its release, then compares pre-release identifiers one by one:
// numeric ones by value and below alphanumeric ones, alphanumeric ones in ASCII order, a
// shorter list below a longer one it begins. Pure and thread safe.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::updater {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // empty for a release
};

// Nothing when `text` is not a semantic version (a field too large for 64 bits included).
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// Semantic-version precedence: `less` when `a` is older than `b`.
std::strong_ordering precedence(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace platform::updater
