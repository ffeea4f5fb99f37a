// The display text of a float value of a sweep axis, as the sweep table and its CSV show it.
#pragma once

#include <string>

namespace engine::sweep {

// A whole number in fixed notation without a decimal point (25, -2, 300); any other finite
// value as the shortest fixed-notation decimal that reads back to the same double, never
// with an exponent (0.5, 12.25, 0.0000001); "NaN", "inf" and "-inf" for the rest.
// Pure, thread safe.
std::string format_number(double x);

}  // namespace engine::sweep
