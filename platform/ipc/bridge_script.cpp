/*
 * Serves the bridge text generated at build time, turns its hex SHA-256 into a CSP hash source,
 * and builds the per-run prelude that hands the invoke key to the bridge.
 */
#include "platform/ipc/bridge_script.h"

#include "platform/base64/base64.h"
#include "platform/json/json.h"

namespace platform::ipc {
namespace generated {
extern const std::string_view bridge_text;
extern const std::string_view bridge_sha256_hex;
}  // namespace generated

namespace {

std::string hash_source() {
  std::string digest;
  // Maps one lower-case hex digit to its value; anything above '9' is read as 'a' to 'f'.
  auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  const std::string_view hex = generated::bridge_sha256_hex;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    digest += static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1]));
  }
  return "'sha256-" + platform::base64::encode(digest) + "'";
}

}  // namespace

std::string_view bridge_script() { return generated::bridge_text; }

std::string_view bridge_script_hash() {
  // Computed on the first call and kept, so the returned view stays valid for the rest of the
  // program.
  static const std::string hash = hash_source();
  return hash;
}

std::string bridge_prelude(std::string_view key) {
  return "window.__QUANDREL_BOOT__ = {key: " + platform::json::to_text(std::string(key)) + "};";
}

}  // namespace platform::ipc
