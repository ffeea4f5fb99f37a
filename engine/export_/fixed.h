// Number texts of the CSV files: fixed point for the statistics (stats_values.h) and the
// money and price cells of the trades and equity files, decimal digits for counts.
//
// A fixed-point text is the exact binary value rounded to `decimals` decimals, a value
// exactly halfway going to the even last digit (0.125 gives 0.12, 0.375 gives 0.38); a
// negative value keeps its sign when it rounds to zero ("-0.00", as does -0.0); no
// thousands separator, never an exponent (1e21 gives 1000000000000000000000.00), and never
// the locale's decimal mark. A value that is not finite is "NaN", "inf" or "-inf".
//
// Exports format a great many of these, so the usual case (a value whose scaled magnitude
// is below 2^52) is converted with integer arithmetic, rounding exactly: the product's
// rounding error is recovered with a fused multiply-add. Larger values go through
// std::to_chars, which rounds the same way. Pure; callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine::export_ {

// The room write_fixed needs: a sign, the 309 integer digits of the largest finite double,
// a point and 15 decimals, and some to spare.
inline constexpr std::size_t kMaxFixedLength = 1 + 309 + 1 + 15 + 8;

// Writes the text of `value` with `decimals` decimals (0 to 15) at `out`, which has room
// for kMaxFixedLength bytes (past the text some may be overwritten), and answers the end
// of the text.
char* write_fixed(double value, int decimals, char* out);

// Appends the same text to `out`.
void append_fixed(double value, int decimals, std::string& out);

// The same text on its own.
std::string fixed(double value, int decimals);

// Writes the decimal digits of `value` (at most 20) at `out`, which has room for 24 bytes
// (the bytes past the digits may be overwritten); answers the end of the digits.
char* write_count(std::uint64_t value, char* out);

}  // namespace engine::export_
