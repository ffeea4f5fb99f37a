// Minisign keys and signatures: the forms minisign writes are read, anything else is
// refused with a sentence, and a package verifies only with the key, digest and trusted
// comment it was signed with. The end-to-end refusals (another key, a legacy signature,
// an edited package) are in updater_plugin_test.cpp.
#include "platform/updater/minisign.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/base64/base64.h"
#include "testing/minisign_key.h"
#include "testing/temp_dir.h"

namespace platform::updater {
namespace {

// Hashes the whole string in one update; this is the reference digest for the piecewise check
// below.
PackageDigest digest_of(const std::string& bytes) {
  PackageHasher hasher;
  hasher.update(std::as_bytes(std::span(bytes)));
  return hasher.finish();
}

// A fresh key pair from the test support signs a 5000-byte package with the comment a manifest
// would expect. The signature is then checked with the right inputs, and with exactly one wrong
// input at a time.
TEST(Minisign, VerifiesWhatMinisignSigned) {
  auto key = testing_support::MinisignKey::generate();
  ASSERT_TRUE(key.has_value()) << key.error();
  testing_support::TempDir dir;
  const std::string package(5000, 'q');
  std::ofstream(dir.path() / "package", std::ios::binary) << package;
  const auto text = key->sign(dir.path() / "package", "quandrel 1.0.7 linux-x86_64");
  ASSERT_TRUE(text.has_value()) << text.error();

  const auto public_key = parse_public_key(key->public_key_base64());
  ASSERT_TRUE(public_key.has_value()) << public_key.error();
  const auto signature = parse_signature(*text);
  ASSERT_TRUE(signature.has_value()) << signature.error();
  EXPECT_EQ(signature->trusted_comment, "quandrel 1.0.7 linux-x86_64");
  EXPECT_TRUE(
      verify_package(*public_key, *signature, digest_of(package), "quandrel 1.0.7 linux-x86_64"));

  // Fed in pieces, the digest is the same.
  PackageHasher pieces;
  // With 777-byte pieces, 5000 = 6 × 777 + 338: six full pieces and a last piece of 338 bytes,
  // whose digest must equal the one-piece digest.
  for (std::size_t at = 0; at < package.size(); at += 777)
    pieces.update(std::as_bytes(
        std::span(package).subspan(at, std::min<std::size_t>(777, package.size() - at))));
  EXPECT_TRUE(
      verify_package(*public_key, *signature, pieces.finish(), "quandrel 1.0.7 linux-x86_64"));

  // One extra byte changes the digest, so the first Ed25519 check fails before the trusted comment
  // is considered.
  const auto other_package = verify_package(*public_key, *signature, digest_of(package + "x"),
                                            "quandrel 1.0.7 linux-x86_64");
  ASSERT_FALSE(other_package);
  EXPECT_EQ(other_package.error(),
            "The update package does not match its signature by the release key; nothing was "
            "installed.");
  // The package and both signatures are valid and only the expected comment differs, so the final
  // comparison fails and quotes both comments.
  const auto other_version =
      verify_package(*public_key, *signature, digest_of(package), "quandrel 1.0.8 linux-x86_64");
  ASSERT_FALSE(other_version);
  EXPECT_EQ(other_version.error(),
            "The update package is signed as \"quandrel 1.0.7 linux-x86_64\", not as \"quandrel "
            "1.0.8 linux-x86_64\"; nothing was installed.");
}

TEST(Minisign, KeyIdIsShownAsMinisignPrintsIt) {
  // The release key: its file's comment reads "minisign public key CC109A251CCD0703".
  const auto key = parse_public_key(
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQ0MxMDlBMjUxQ0NEMDcwMwpSV1FEQjgwY0pa"
      "b1F6RHp1ajhRcElXWFovN014K21yaDVDT0RtaXFxOCt6ZWdVMUIxTitlc011Uwo=");
  ASSERT_TRUE(key.has_value()) << key.error();
  // The printed id matches the one in the file's comment only because key_id_text prints the
  // stored bytes in reverse.
  EXPECT_EQ(key_id_text(key->key_id), "CC109A251CCD0703");
}

TEST(Minisign, RefusesTextsThatAreNotKeysOrSignatures) {
  // A valid key line. The two accepted forms show that a final line feed, a carriage return before
  // the line feed, and a missing final line feed all read the same.
  const std::string key_line = "RWRKR9rvMqDEM7GOYjOrHXv8128yfnlyGUXKTE6Ma5WZKmsbnPkG4jKS";
  EXPECT_TRUE(
      parse_public_key(platform::base64::encode("untrusted comment: k\n" + key_line + "\n")));
  EXPECT_TRUE(parse_public_key(platform::base64::encode("untrusted comment: k\r\n" + key_line)));
  // These are refused for, in turn: not being base64, a key line with no comment line, extra bytes
  // after the key, the "ED" tag instead of "Ed", and a third line.
  for (const std::string& bad : {
           std::string("not base64!"),
           platform::base64::encode(key_line),                                    // no comment
           platform::base64::encode("untrusted comment: k\n" + key_line + "AA"),  // 43 bytes
           platform::base64::encode("untrusted comment: k\nRUR" + key_line.substr(3)),  // "ED"
           platform::base64::encode("untrusted comment: k\n" + key_line + "\nextra\n"),
       }) {
    EXPECT_FALSE(parse_public_key(bad)) << bad;
  }

  // A signature line and a global signature of the right lengths, used to build one good text and
  // cases that each break it in one place.
  const std::string sig_line =
      "RURKR9rvMqDEM9aIusRxs0/cPDWnPoHJMwYLnLaoX5dwrY5J/vPjL9qr/3cTPYHfiTU9FUMu6hg6OvxQ9PB8N9tbA0x"
      "rRR+G4g4=";
  const std::string global =
      "a6ph2YX0gtP6ldNRgAeijhmZ+mFOkCpggXa+lbLbcFs/eG5JhoyfaEfQkGiDtyHzIBI0QJY7dtvU+QwhR1M9CA==";
  const std::string good =
      "untrusted comment: u\n" + sig_line + "\ntrusted comment: t\n" + global + "\n";
  ASSERT_TRUE(parse_signature(good));
  struct Case {
    std::string text;
    std::string why;
  };
  // Each case fails one check. The empty text has no lines, and the extra line makes five. The
  // comment lines lack their "untrusted " or "trusted " words. Dropping four characters leaves the
  // signature line three bytes short of 74. Putting a signature line in the global's place gives
  // 74 bytes instead of 64.
  for (const Case& c : {
           Case{"", "it has not four lines"},
           Case{good + "more\n", "it has not four lines"},
           Case{"comment: u\n" + sig_line + "\ntrusted comment: t\n" + global,
                "no untrusted comment"},
           Case{"untrusted comment: u\n" + sig_line + "\ncomment: t\n" + global,
                "no trusted comment"},
           Case{"untrusted comment: u\n" + sig_line.substr(4) + "\ntrusted comment: t\n" + global,
                "a bad signature line"},
           Case{"untrusted comment: u\n" + sig_line + "\ntrusted comment: t\n" + sig_line,
                "a bad global signature"},
       }) {
    // ASSERT_FALSE ends the loop at a text wrongly accepted, before error() is read from a value.
    const auto read = parse_signature(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error(), "The update's signature is not a minisign signature (" + c.why + ").");
  }
}

}  // namespace
}  // namespace platform::updater
