/*
 * Reads minisign public keys and signature files into fixed-size byte arrays, and verifies a
 * package's BLAKE2b-512 digest against them with libsodium. Both parsers split text with lines_of,
 * decode base64 lines with decode_base64, and copy fields out with take once the exact byte
 * lengths are checked. The expected flow is to parse the key and the signature, call check_signer
 * before downloading, feed a PackageHasher as the package arrives, then pass its digest to
 * verify_package. libsodium is initialised through ensure_sodium before decoding, hashing or
 * verifying.
 */
#include "platform/updater/minisign.h"

#include <sodium.h>

#include <cstdio>
#include <optional>
#include <vector>

namespace platform::updater {

namespace {

// libsodium must be initialised once before use; sodium_init is safe to call again.
void ensure_sodium() {
  static const int initialised = sodium_init();
  (void)initialised;
}

// The buffer is sized text.size() / 4 * 3 + 3, e.g. 45 bytes for 56 characters, then trimmed to
// the decoded length. sodium_base642bin stops at the first character it cannot use and reports
// that spot in `end`. Requiring `end` to reach the text's end refuses "not base64!" or a trailing
// stray character instead of decoding part of it.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  ensure_sodium();
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// The lines of `text`, each without its line feed (and a carriage return before it); a
// final line feed ends the last line rather than starting an empty one.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  // Example: "a\r\nb\n" gives "a" and "b"; "a\n\nb" gives "a", "" and "b"; empty text gives no
  // lines.
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

// Copies N bytes and advances `from` without bounds checks, so callers check the decoded length
// first, e.g. 42 = 2 + 8 + 32 for a key line.
template <std::size_t N>
void take(const std::uint8_t*& from, std::array<std::uint8_t, N>& to) {
  std::copy(from, from + N, to.begin());
  from += N;
}

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

}  // namespace

// Walks the bytes back to front, so the last stored byte prints first. The release key, whose file
// comment reads CC109A251CCD0703, stores 0x03 first. `digits` holds two hex digits plus the
// terminator snprintf writes.
std::string key_id_text(const KeyId& id) {
  std::string out;
  char digits[3];
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    std::snprintf(digits, sizeof digits, "%02X", *it);
    out += digits;
  }
  return out;
}

// The argument is the base64 of the whole file, so decoding happens twice: once for the file, then
// once for its key line. Exactly two lines are accepted, and a final line feed adds no third. The
// first line must start as an untrusted comment, and the key line must decode to 42 bytes
// beginning "Ed". A key line tagged "ED" is refused.
std::expected<PublicKey, std::string> parse_public_key(std::string_view base64_file) {
  const auto file = decode_base64(base64_file);
  if (!file) return std::unexpected("The update public key is not base64 text.");
  const std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
  const auto lines = lines_of(text);
  const auto key_line = lines.size() == 2 && lines[0].starts_with(kUntrusted)
                            ? decode_base64(lines[1])
                            : std::nullopt;
  if (!key_line || key_line->size() != 42 || (*key_line)[0] != 'E' || (*key_line)[1] != 'd')
    return std::unexpected("The update public key is not a minisign public key.");
  PublicKey key;
  const std::uint8_t* from = key_line->data() + 2;
  take(from, key.key_id);
  take(from, key.key);
  return key;
}

// Checks run in order and the first failure names the reason: four lines, the two comment
// prefixes, a 74-byte signature line (2 + 8 + 64), then a 64-byte global signature. The algorithm
// bytes are copied but not judged here; check_signer does that.
std::expected<Signature, std::string> parse_signature(std::string_view minisig) {
  const auto refuse = [](std::string_view why) {
    return std::unexpected("The update's signature is not a minisign signature (" +
                           std::string(why) + ").");
  };
  const auto lines = lines_of(minisig);
  if (lines.size() != 4) return refuse("it has not four lines");
  if (!lines[0].starts_with(kUntrusted)) return refuse("no untrusted comment");
  if (!lines[2].starts_with(kTrusted)) return refuse("no trusted comment");
  const auto signature_line = decode_base64(lines[1]);
  if (!signature_line || signature_line->size() != 74) return refuse("a bad signature line");
  const auto global = decode_base64(lines[3]);
  if (!global || global->size() != 64) return refuse("a bad global signature");
  Signature signature;
  const std::uint8_t* from = signature_line->data();
  take(from, signature.algorithm);
  take(from, signature.key_id);
  take(from, signature.signature);
  // The trusted comment is kept byte for byte after its prefix, trailing spaces included, because
  // verify_package both verifies and compares exactly these bytes.
  signature.trusted_comment = lines[2].substr(kTrusted.size());
  from = global->data();
  take(from, signature.global_signature);
  return signature;
}

// Key ids are compared first, so a signature by another key is reported by its id even when its
// form is also wrong. Any algorithm but "ED" is refused, with a separate sentence for the legacy
// "Ed".
std::expected<void, std::string> check_signer(const PublicKey& key, const Signature& signature) {
  if (signature.key_id != key.key_id) {
    return std::unexpected("The update is signed with key " + key_id_text(signature.key_id) +
                           ", not with the release key " + key_id_text(key.key_id) +
                           "; nothing was installed.");
  }
  if (signature.algorithm[0] != 'E' || signature.algorithm[1] != 'D') {
    if (signature.algorithm[0] == 'E' && signature.algorithm[1] == 'd')
      return std::unexpected(
          "The update carries a legacy (not prehashed) signature, which is refused; nothing was "
          "installed.");
    return std::unexpected(
        "The update's signature uses an unknown algorithm; nothing was installed.");
  }
  return {};
}

// Unkeyed BLAKE2b with the 64-byte maximum output, matching PackageDigest. update may be fed
// pieces of any size, in order, and finish then yields the digest.
PackageHasher::PackageHasher() {
  ensure_sodium();
  crypto_generichash_blake2b_init(&state_, nullptr, 0, crypto_generichash_blake2b_BYTES_MAX);
}

void PackageHasher::update(std::span<const std::byte> bytes) {
  crypto_generichash_blake2b_update(&state_, reinterpret_cast<const unsigned char*>(bytes.data()),
                                    bytes.size());
}

PackageDigest PackageHasher::finish() {
  PackageDigest digest;
  crypto_generichash_blake2b_final(&state_, digest.data(), digest.size());
  return digest;
}

std::expected<void, std::string> verify_package(const PublicKey& key, const Signature& signature,
                                                const PackageDigest& digest,
                                                std::string_view expected_comment) {
  // The steps run in this order: the signer check, the Ed25519 signature over the 64-byte digest,
  // the global signature over the comment, then the comment comparison.
  if (auto signer = check_signer(key, signature); !signer) return signer;
  ensure_sodium();
  if (crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(),
                                  key.key.data()) != 0) {
    return std::unexpected(
        "The update package does not match its signature by the release key; nothing was "
        "installed.");
  }
  // The global signature covers the 64 signature bytes followed by the trusted comment's bytes, so
  // a comment edited after signing fails here.
  std::vector<std::uint8_t> signed_comment(signature.signature.begin(), signature.signature.end());
  signed_comment.insert(signed_comment.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), signed_comment.data(),
                                  signed_comment.size(), key.key.data()) != 0) {
    return std::unexpected(
        "The update's trusted comment is not signed by the release key; nothing was installed.");
  }
  // This runs only after the comment is proven signed by the key, so the sentence quotes signed
  // text. A package signed for 1.0.7 but offered as 1.0.8 fails here.
  if (signature.trusted_comment != expected_comment) {
    return std::unexpected("The update package is signed as \"" + signature.trusted_comment +
                           "\", not as \"" + std::string(expected_comment) +
                           "\"; nothing was installed.");
  }
  return {};
}

}  // namespace platform::updater
