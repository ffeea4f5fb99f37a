// The release manifest: its members read, and every malformed manifest refused with a
// sentence naming the fault.
#include "platform/updater/manifest.h"

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "platform/unicode/text.h"

namespace platform::updater {
namespace {

// A signature text of minisign's four-line form whose trusted comment names 1.0.7 and
// linux-x86_64; these tests only parse it and never verify it.
const std::string kMinisig =
    "untrusted comment: u\nRURKR9rvMqDEM9aIusRxs0/cPDWnPoHJMwYLnLaoX5dwrY5J/vPjL9qr/3cTPYHfiTU9"
    "FUMu6hg6OvxQ9PB8N9tbA0xrRR+G4g4=\ntrusted comment: quandrel 1.0.7 linux-x86_64\na6ph2YX0gtP"
    "6ldNRgAeijhmZ+mFOkCpggXa+lbLbcFs/eG5JhoyfaEfQkGiDtyHzIBI0QJY7dtvU+QwhR1M9CA==\n";

// version and url are spliced in unescaped, so they must hold no quote or backslash. `extra` must
// end in a comma because "minisig" follows it, while to_text quotes and escapes the line feeds of
// kMinisig.
std::string manifest(std::string_view version, std::string_view url, std::string_view extra = "") {
  return R"({"version":")" + std::string(version) + R"(","target":"linux-x86_64","url":")" +
         std::string(url) + R"(",)" + std::string(extra) + R"("minisig":)" +
         platform::json::to_text(kMinisig) + "}";
}

// The unknown member "notes" is ignored while "bytes" is read; the second check shows that a
// manifest without "bytes" gives nullopt.
TEST(Manifest, ReadsARelease) {
  const auto release =
      parse_manifest(manifest("1.0.7", "https://quandrel.app/u/p", R"("bytes":2000,"notes":"x",)"));
  ASSERT_TRUE(release.has_value()) << release.error();
  EXPECT_EQ(release->version_text, "1.0.7");
  EXPECT_EQ(release->target, "linux-x86_64");
  EXPECT_EQ(release->url, "https://quandrel.app/u/p");
  EXPECT_EQ(release->bytes, 2000u);
  EXPECT_EQ(expected_trusted_comment(*release), "quandrel 1.0.7 linux-x86_64");
  EXPECT_EQ(parse_manifest(manifest("1.0.7", "https://q/p"))->bytes, std::nullopt);
}

// Each case fails at its first failing check and must give exactly its sentence.
TEST(Manifest, RefusesMalformedManifests) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"<html>", "The update manifest is not valid: expected value at line 1 column 1."},
      {"[]",
       "The update manifest is not valid: invalid length 0, expected struct Manifest with 5 "
       "elements at line 1 column 2."},
      {R"({"version":"1.0.7"})",
       "The update manifest is not valid: missing field `target` at line 1 column 19."},
      {manifest("1.0.7", "https://q/p", R"("bytes":-1,)"),
       "The update manifest is not valid: invalid value: integer `-1`, expected u64 at line 1 "
       "column 73."},
      {manifest("1.0", "https://q/p"),
       "The update manifest is not valid: \"1.0\" is not a version."},
      // A long field is quoted by its first code points only.
      {manifest(std::string(1 << 20, '1'), "https://q/p"),
       "The update manifest is not valid: \"" +
           std::string(platform::unicode::kQuotedCodePoints, '1') + "\u2026\" is not a version."},
      {manifest("1.0.7", "http://" + std::string(1 << 20, 'q')),
       "The update manifest names a package that is not served over https (http://" +
           std::string(platform::unicode::kQuotedCodePoints - 7, 'q') + "\u2026)."},
      {manifest("1.0.7", "http://q/p"),
       "The update manifest names a package that is not served over https (http://q/p)."},
      {manifest("1.0.7", "file:///etc/passwd"),
       "The update manifest names a package that is not served over https (file:///etc/passwd)."},
      {R"({"version":"1.0.7","target":"t","url":"https://q/p","minisig":"x"})",
       "The update's signature is not a minisign signature (it has not four lines)."},
  };
  // ASSERT_FALSE ends the loop at a manifest wrongly accepted, before error() is read from a
  // value.
  for (const Case& c : cases) {
    const auto release = parse_manifest(c.text);
    ASSERT_FALSE(release) << c.text;
    EXPECT_EQ(release.error(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace platform::updater
