#include "platform/json/number.h"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/json/error.h"

namespace platform::json {

std::optional<std::uint64_t> Number::as_u64() const {
  if (class_ == NumberClass::Unsigned) return u_;
  if (class_ == NumberClass::Negative && i_ == 0) return 0;
  return std::nullopt;
}

std::optional<std::int64_t> Number::as_i64() const {
  if (class_ == NumberClass::Negative) return i_;
  if (class_ == NumberClass::Unsigned &&
      u_ <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(u_);
  }
  return std::nullopt;
}

std::optional<double> Number::lexeme_f64() const {
  double value = 0;
  auto [end, ec] = std::from_chars(lexeme_.data(), lexeme_.data() + lexeme_.size(), value);
  if (ec == std::errc()) return value;
  // from_chars refuses both overflow and underflow; only overflow is an error for JSON,
  // an underflow reads as the nearest float (zero or a subnormal). This path is rare.
  // strtod_l in the "C" locale: plain strtod follows the process's LC_NUMERIC, which GTK
  // sets from the environment, and a German locale would read "1.5e-400" as 1.
  static const locale_t c_numeric = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
  std::string copy(lexeme_);
  value = strtod_l(copy.c_str(), nullptr, c_numeric);
  if (std::isinf(value)) return std::nullopt;
  return value;
}

std::string Number::describe() const {
  switch (class_) {
    case NumberClass::Unsigned:
      return describe_integer(std::to_string(u_));
    case NumberClass::Negative:
      return describe_integer(std::to_string(i_));
    case NumberClass::Float:
      break;
  }
  auto d = as_f64();
  return d ? describe_float(*d) : "number out of range";
}

std::string Number::range_message(std::string_view expected) const {
  if (class_ == NumberClass::Float) {
    auto d = as_f64();
    if (!d) return "number out of range";
    return invalid_type(describe_float(*d), expected);
  }
  return invalid_value(describe(), expected);
}

bool operator==(const Number& a, const Number& b) {
  if (a.class_ != b.class_) return false;
  switch (a.class_) {
    case NumberClass::Unsigned:
      return a.u_ == b.u_;
    case NumberClass::Negative:
      return a.i_ == b.i_;
    case NumberClass::Float:
      break;
  }
  auto x = a.as_f64(), y = b.as_f64();
  if (!x || !y) return !x && !y;
  return std::memcmp(&*x, &*y, sizeof(double)) == 0;
}

void append_float(std::string& out, double value) {
  char buf[64];
  double magnitude = std::fabs(value);
  auto format = (magnitude == 0 || (magnitude >= 1e-7 && magnitude < 1e21))
                    ? std::chars_format::fixed
                    : std::chars_format::scientific;
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, format);
  out.append(buf, end);
}

std::string display_float(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // Plain notation can need over 300 digits for the largest floats.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  std::string out(buf, end);
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

}  // namespace platform::json
