// Small text readers shared by the Databento record, symbol and time parsers.
//
// Vendor text is read byte by byte as ASCII: white space means the ASCII space, tab, line
// feed, vertical tab, form feed and carriage return. Nothing here allocates; every function
// is pure and safe to call from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace databento {

// The text without ASCII white space at either end (a view into the same bytes).
std::string_view trim(std::string_view text);

// A signed 64-bit decimal integer that fills the whole text: an optional leading "+" or
// "-", then one or more digits. Empty text, a lone sign, any other byte or a value outside
// the 64-bit range give nothing. The caller trims first where white space is allowed.
std::optional<std::int64_t> parse_decimal_i64(std::string_view text);

// One or more ASCII digits and nothing else, as a non-negative value; nothing for an empty
// text, any other byte, or a value beyond the signed 64-bit range.
std::optional<std::int64_t> parse_digits(std::string_view text);

}  // namespace databento
