#include "engine/sweep/format_number.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace engine::sweep {

std::string format_number(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  // The largest double needs 309 digits in fixed notation; the smallest subnormal about
  // 330 places after the point.
  char buffer[400];
  const bool whole = x - std::trunc(x) == 0;
  const auto [end, error] =
      whole ? std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 0)
            : std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
  if (error != std::errc()) return "NaN";  // cannot happen: the buffer holds any double
  return std::string(buffer, end);
}

}  // namespace engine::sweep
