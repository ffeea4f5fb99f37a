// Minisign public keys and signatures, and the check that an update package is signed by
// the release key, with libsodium.
//
// The public key is configured as the base64 text of a whole minisign public-key file
// (its untrusted comment line and its key line). A key line decodes to 42 bytes: "Ed",
// the 8-byte key id, the 32-byte Ed25519 public key. A signature file (.minisig) is four
// lines: an untrusted comment, the signature line (74 bytes: the algorithm "ED" or "Ed",
// the key id, the 64-byte signature), "trusted comment: " with its text, and the global
// signature (64 bytes) over the signature and the trusted comment.
//
// Only the prehashed form "ED" (the BLAKE2b-512 of the package is signed) is accepted: a
// legacy "Ed" signature (the whole package signed) is refused, so a package is verified
// as it streams in and never has to be held in memory. Untrusted comments are ignored.
//
// Every failure is a sentence for the user. Pure and thread safe.
#pragma once

#include <sodium/crypto_generichash_blake2b.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace platform::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  std::array<std::uint8_t, 2> algorithm{};  // "ED" (prehashed) or "Ed" (legacy)
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

using PackageDigest = std::array<std::uint8_t, 64>;

// A key id as minisign prints it: 16 upper-case hex digits, most significant byte first.
std::string key_id_text(const KeyId& id);

// The key of `base64_file`, the base64 text of a public-key file.
std::expected<PublicKey, std::string> parse_public_key(std::string_view base64_file);

// The signature of `minisig`, the text of a .minisig file.
std::expected<Signature, std::string> parse_signature(std::string_view minisig);

// That `signature` can be checked against `key`: the key ids agree and the form is the
// prehashed one. Checked before anything is downloaded.
std::expected<void, std::string> check_signer(const PublicKey& key, const Signature& signature);

// BLAKE2b-512 of a package, fed as it arrives.
class PackageHasher {
 public:
  PackageHasher();
  void update(std::span<const std::byte> bytes);
  PackageDigest finish();

 private:
  crypto_generichash_blake2b_state state_;
};

// That `signature` by `key` signs the package of `digest` and its trusted comment, and
// that the trusted comment is exactly `expected_comment`. check_signer is done first.
std::expected<void, std::string> verify_package(const PublicKey& key, const Signature& signature,
                                                const PackageDigest& digest,
                                                std::string_view expected_comment);

}  // namespace platform::updater
