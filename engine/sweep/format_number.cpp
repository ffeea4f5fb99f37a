#include "engine/sweep/format_number.h"

#include "platform/json/number.h"

namespace engine::sweep {

std::string format_number(double x) {
  // The display text without the ".0" that marks a whole number as a float; shortest
  // decimals never end in a zero after the point, so nothing else is cut.
  std::string text = platform::json::display_float(x);
  if (text.ends_with(".0")) text.resize(text.size() - 2);
  return text;
}

}  // namespace engine::sweep
