// A JSON number as a cursor hands it over: its class and, when read from text, its lexeme.
//
// Numbers are classified as the text shows them: a lexeme without sign, fraction or
// exponent that fits 64 unsigned bits is Unsigned; one with a minus sign and no fraction or
// exponent that fits 64 signed bits is Negative; everything else (a fraction, an exponent,
// or an integer too wide for 64 bits) is Float. So "1.0" and "1e1" are floats and an
// integer target refuses them, while a float target takes every class. A float lexeme is
// converted only when asked for; one that overflows a 64-bit float ("1e400") is refused
// with "number out of range" by every conversion.
//
// A Number from the text cursor borrows its lexeme from the cursor's text: it stays valid
// as long as that text does. Numbers are small values, cheap to copy.
#pragma once

#include <concepts>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace platform::json {

enum class NumberClass : std::uint8_t { Unsigned, Negative, Float };

// The type name a message shows for an integer or float target: "u8".."u64", "i8".."i64",
// "f64".
template <class T>
constexpr std::string_view number_type_name() {
  if constexpr (std::floating_point<T>) {
    return sizeof(T) == 4 ? "f32" : "f64";
  } else if constexpr (std::is_signed_v<T>) {
    switch (sizeof(T)) {
      case 1:
        return "i8";
      case 2:
        return "i16";
      case 4:
        return "i32";
      default:
        return "i64";
    }
  } else {
    switch (sizeof(T)) {
      case 1:
        return "u8";
      case 2:
        return "u16";
      case 4:
        return "u32";
      default:
        return "u64";
    }
  }
}

class Number {
 public:
  static Number from_unsigned(std::uint64_t value, std::string_view lexeme = {}) {
    Number n;
    n.class_ = NumberClass::Unsigned;
    n.u_ = value;
    n.lexeme_ = lexeme;
    return n;
  }
  // REQUIRES: value <= 0 (a "-0" lexeme gives Negative 0, which converts to the float -0.0).
  static Number from_negative(std::int64_t value, std::string_view lexeme = {}) {
    Number n;
    n.class_ = NumberClass::Negative;
    n.i_ = value;
    n.lexeme_ = lexeme;
    return n;
  }
  static Number from_float_lexeme(std::string_view lexeme) {
    Number n;
    n.class_ = NumberClass::Float;
    n.lexeme_ = lexeme;
    return n;
  }
  static Number from_double(double value, std::string_view lexeme = {}) {
    Number n;
    n.class_ = NumberClass::Float;
    n.has_double_ = true;
    n.d_ = value;
    n.lexeme_ = lexeme;
    return n;
  }

  NumberClass number_class() const { return class_; }
  // The text as written; empty for a number of a parsed Value.
  std::string_view lexeme() const { return lexeme_; }

  // Conversions that give nothing when the number does not fit (no message).
  std::optional<std::uint64_t> as_u64() const;
  std::optional<std::int64_t> as_i64() const;
  std::optional<double> as_f64() const {  // nothing on overflow
    switch (class_) {
      case NumberClass::Unsigned:
        return static_cast<double>(u_);
      case NumberClass::Negative:
        return i_ == 0 ? -0.0 : static_cast<double>(i_);
      case NumberClass::Float:
        break;
    }
    if (has_double_) return d_;
    return lexeme_f64();
  }

  // Conversion to an integer of any width or to double, with the message of a refusal
  // (without position): "invalid type: floating point `2.0`, expected u32",
  // "invalid value: integer `-1`, expected u32", "number out of range".
  template <class T>
  std::expected<T, std::string> to() const;

  // "integer `5`", "integer `-5`" or "floating point `2.5`".
  std::string describe() const;

  friend bool operator==(const Number& a, const Number& b);

 private:
  std::string range_message(std::string_view expected) const;
  // A float lexeme's value, converted only when asked for.
  std::optional<double> lexeme_f64() const;

  NumberClass class_ = NumberClass::Unsigned;
  bool has_double_ = false;
  union {
    std::uint64_t u_ = 0;
    std::int64_t i_;
    double d_;
  };
  std::string_view lexeme_;
};

// Float text as the writer puts it: the shortest digits that read back to the same value,
// plain notation for magnitudes from 1e-7 to below 1e21 and exponent notation outside.
// REQUIRES: value is finite (the writer writes null otherwise).
void append_float(std::string& out, double value);

// Float text as messages show it: plain notation with at least one decimal ("2.0"),
// "NaN", "inf", "-inf".
std::string display_float(double value);

template <class T>
std::expected<T, std::string> Number::to() const {
  if constexpr (std::floating_point<T>) {
    if (auto d = as_f64()) return static_cast<T>(*d);
    return std::unexpected(std::string("number out of range"));
  } else {
    static_assert(std::integral<T> && !std::same_as<T, bool>);
    if (class_ == NumberClass::Unsigned) {
      if (u_ <= static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        return static_cast<T>(u_);
    } else if (class_ == NumberClass::Negative) {
      if constexpr (std::is_signed_v<T>) {
        if (i_ >= static_cast<std::int64_t>(std::numeric_limits<T>::min()))
          return static_cast<T>(i_);
      } else {
        if (i_ == 0) return T{0};  // "-0"
      }
    }
    return std::unexpected(range_message(number_type_name<T>()));
  }
}

}  // namespace platform::json
