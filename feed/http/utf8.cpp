/*
 * Validates UTF-8 by skipping runs of eight ASCII bytes with one mask test and handing each other
 * lead byte to platform::json::utf8_sequence_length, whose result of 0 marks the text invalid.
 */
#include "feed/http/utf8.h"

#include <cstdint>
#include <cstring>

#include "platform/json/utf8.h"

namespace feed::http {

bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    // Eight ASCII bytes at a time.
    if (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      // The mask keeps the top bit of each of the eight bytes, so any set bit sends this position
      // to the byte-by-byte path.
      if ((word & 0x8080808080808080ULL) == 0) {
        p += 8;
        continue;
      }
    }
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    const std::size_t length =
        platform::json::utf8_sequence_length(p, static_cast<std::size_t>(end - p));
    if (length == 0) return false;
    p += length;
  }
  return true;
}

}  // namespace feed::http
