/*
 * Draws the per-run invoke key from getrandom and hex-encodes it, and compares a presented key
 * against it without stopping at the first difference.
 */
#include "platform/ipc/invoke_key.h"

#include <sys/random.h>

#include <cerrno>

#include "platform/os/os_error.h"

namespace platform::ipc {

std::expected<std::string, std::string> new_invoke_key() {
  unsigned char bytes[32];
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop asks
  // again until all 32 bytes are filled.
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected("cannot draw the invoke key: " + platform::os::error_text(errno));
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    key += hex[b >> 4];
    key += hex[b & 15];
  }
  return key;
}

bool is_invoke_key(std::string_view key, std::string_view presented) {
  if (key.size() != presented.size()) return false;
  unsigned char differ = 0;
  // The XOR of each byte pair is ORed into one accumulator, so the loop always runs the full
  // length; only a length mismatch returns early.
  for (std::size_t i = 0; i < key.size(); ++i) {
    differ |= static_cast<unsigned char>(key[i] ^ presented[i]);
  }
  return differ == 0;
}

}  // namespace platform::ipc
