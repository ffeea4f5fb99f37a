// Semantic versions: what parses, and precedence as the updater compares offers.
#include "platform/updater/semantic_version.h"

#include <gtest/gtest.h>

namespace platform::updater {
namespace {

TEST(SemanticVersion, ParsesTheGrammarAndRefusesTheRest) {
  for (const char* good : {"1.0.6", "0.0.0", "10.20.30", "1.0.0-alpha", "1.0.0-alpha.1",
                           "1.0.0-0.3.7", "1.0.0-x.7.z.92", "1.0.0-x-y-z.--", "1.0.0+20130313",
                           "1.0.0-beta+exp.sha.5114f85", "18446744073709551615.0.0"}) {
    EXPECT_TRUE(parse_semantic_version(good).has_value()) << good;
  }
  // Each bad case breaks one rule: too few or too many fields, a leading zero, an empty
  // pre-release or build part, an empty identifier, a character outside [0-9A-Za-z-], text or
  // spaces around the version, a field one past 64 bits, or a second '+'.
  for (const char* bad : {"", "1", "1.0", "1.0.6.1", "01.0.0", "1.00.0", "1.0.0-", "1.0.0+",
                          "1.0.0-01", "1.0.0-a..b", "1.0.0-a_b", "v1.0.0", " 1.0.0", "1.0.0 ",
                          "1.-1.0", "18446744073709551616.0.0", "1.0.0+a+b"}) {
    EXPECT_FALSE(parse_semantic_version(bad).has_value()) << bad;
  }
}

TEST(SemanticVersion, PrecedenceRanksEachVersionAboveTheOneBefore) {
  // The semantic-versioning rules' own chain, and numeric fields compared as numbers.
  const char* ascending[] = {
      "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
      "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
      "1.0.5",        "1.0.6",         "1.0.7-rc.1",       "1.0.7",
      "1.0.10",       "1.2.0",         "1.10.0",           "2.0.0-99999999999999999999999",
      "2.0.0"};
  // Each neighbouring pair is checked in both directions. A precedence that never answers greater,
  // or that ignores the order of its arguments, therefore fails.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    const auto older = parse_semantic_version(ascending[i]);
    const auto newer = parse_semantic_version(ascending[i + 1]);
    ASSERT_TRUE(older && newer) << ascending[i] << " " << ascending[i + 1];
    EXPECT_EQ(precedence(*older, *newer), std::strong_ordering::less) << ascending[i];
    EXPECT_EQ(precedence(*newer, *older), std::strong_ordering::greater) << ascending[i];
  }
}

// The parser checks build identifiers and then drops them, so two versions that differ only there
// come out equal.
TEST(SemanticVersion, BuildMetadataDoesNotCount) {
  EXPECT_EQ(precedence(*parse_semantic_version("1.0.7+build.1"),
                       *parse_semantic_version("1.0.7+build.2")),
            std::strong_ordering::equal);
}

}  // namespace
}  // namespace platform::updater
