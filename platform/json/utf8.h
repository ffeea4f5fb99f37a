// UTF-8 well-formedness, shared by the reader (which refuses ill-formed text) and the
// writer (which never emits it).
#pragma once

#include <cstddef>

namespace platform::json {

// The length (2 to 4) of the well-formed UTF-8 sequence that starts at p, whose first byte
// is 0x80 or above, or 0 when it is ill-formed (a stray continuation byte, an overlong
// form, a surrogate, a code point above U+10FFFF, or a sequence cut short by `avail`).
std::size_t utf8_sequence_length(const unsigned char* p, std::size_t avail);

}  // namespace platform::json
