/*
 * Measures one UTF-8 sequence from its lead byte. Each lead-byte range fixes the length and the
 * allowed range of the second byte. Every byte after that must be a plain continuation byte, and
 * any mismatch or shortfall gives 0.
 */
#include "platform/json/utf8.h"

namespace platform::json {

std::size_t utf8_sequence_length(const unsigned char* p, std::size_t avail) {
  // Checks that byte i lies inside `avail` and within [lo, hi]. The default range, 0x80 to 0xBF,
  // accepts any continuation byte.
  auto cont = [&](std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return i < avail && p[i] >= lo && p[i] <= hi;
  };
  const unsigned char c = p[0];
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  // Raising the low bound to 0xA0 after 0xE0 shuts out overlong three-byte forms.
  if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
  if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
  if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

}  // namespace platform::json
