// UTF-8 validation of body text.
#pragma once

#include <string_view>

namespace feed::http {

// The text of every failure caused by bytes that are not UTF-8.
inline constexpr std::string_view kInvalidUtf8 = "stream did not contain valid UTF-8";

// Whether `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no truncated sequence. Fast on ASCII, which vendor bodies almost all are.
bool is_valid_utf8(std::string_view bytes);

}  // namespace feed::http
