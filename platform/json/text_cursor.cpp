/*
 * Reads JSON text for a cursor that keeps its place in pos_, its nesting in depth_, a first_ flag
 * and a scratch_ buffer. Numbers are scanned into Number values: short decimals convert at once
 * through short_decimal, and other floats and wide integers keep their lexeme. A string comes back
 * as a view into the text unless it holds an escape. In that case its decoded bytes are built in
 * scratch_, and the view points there until the next escaped string. On an error, pos_ is first
 * moved to the byte being blamed, and only then is the line and column computed. skip checks a
 * value fully without keeping it, and unexpected consumes a scalar so it can name it in an
 * "invalid type" message.
 */
#include "platform/json/text_cursor.h"

#include <cstring>

#include "platform/json/bytes8.h"
#include "platform/json/short_decimal.h"
#include "platform/json/utf8.h"

namespace platform::json {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the digits (more than 19, the first not 0) make a number of 64 unsigned bits.
bool fits_u64(std::string_view digits) {
  // Any run of more than 20 digits exceeds 64 bits.
  if (digits.size() > bytes8::kExactDigits + 1) return false;
  std::uint64_t value = 0;
  for (char c : digits.substr(0, bytes8::kExactDigits)) value = value * 10 + unsigned(c - '0');
  const unsigned last = static_cast<unsigned>(digits.back() - '0');
  return value <= (UINT64_MAX - last) / 10;
}

// Picks 1 to 4 bytes by the range of cp. For example, 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 =
// 0xA9.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// -1 marks a byte that is not a hex digit.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Error TextCursor::fail_at(std::size_t end, std::string message) const {
  // Line and column of the byte before `end`, counted only when an error is reported.
  std::string_view consumed = text_.substr(0, end);
  std::size_t line_start = consumed.rfind('\n');
  line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
  std::size_t line = 1;
  // Counts only the newlines before the current line's start, since the last one was already found
  // by rfind.
  for (std::size_t i = 0; i < line_start; ++i) line += text_[i] == '\n';
  message += " at line " + std::to_string(line) + " column " + std::to_string(end - line_start);
  return Error(std::move(message));
}

Error TextCursor::fail(std::string message) const { return fail_at(pos_, std::move(message)); }

// Reports the byte at pos_ as consumed. The clamp keeps the column within the text at its end.
Error TextCursor::fail_peek(std::string message) const {
  return fail_at(std::min(pos_ + 1, text_.size()), std::move(message));
}

// No byte left means EOF. Otherwise the byte found cannot start any value, as with "+1".
Error TextCursor::peek_failure() const {
  if (pos_ >= text_.size()) return fail("EOF while parsing a value");
  return fail_peek("expected value");
}

// The loop starts at 1 because peek already matched word[0] when it chose the kind. A mismatch
// moves past the wrong byte, so "nulL" reports column 4. Running out of text reports EOF at the
// end, as with "nul" at column 3.
Status TextCursor::literal(std::string_view word) {
  for (std::size_t i = 1; i < word.size(); ++i) {
    if (pos_ + i >= text_.size()) {
      pos_ = text_.size();
      return std::unexpected(fail("EOF while parsing a value"));
    }
    if (text_[pos_ + i] != word[i]) {
      pos_ += i + 1;
      return std::unexpected(fail("expected ident"));
    }
  }
  pos_ += word.size();
  return {};
}

Status TextCursor::read_null(std::string_view expected) {
  auto kind = peek();
  if (!kind) return std::unexpected(kind.error());
  // The kind is checked first, so a value of another kind is consumed and named in an "invalid
  // type" message.
  if (*kind != Kind::Null) return std::unexpected(unexpected(expected));
  return literal("null");
}

std::expected<bool, Error> TextCursor::read_bool(std::string_view expected) {
  auto kind = peek();
  if (!kind) return std::unexpected(kind.error());
  if (*kind != Kind::Bool) return std::unexpected(unexpected(expected));
  // The Bool kind means the byte is 't' or 'f'.
  bool value = text_[pos_] == 't';
  if (auto s = literal(value ? "true" : "false"); !s) return std::unexpected(s.error());
  return value;
}

// Called only once peek has seen a number start at pos_, so p[pos_] exists. Every failure sets
// pos_ to the byte it blames.
std::expected<Number, Error> TextCursor::scan_number() {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  const std::size_t start = pos_;
  std::size_t i = pos_;
  auto eof = [&]() {
    pos_ = n;
    return std::unexpected(fail("EOF while parsing a value"));
  };
  auto invalid = [&](std::size_t at) {
    pos_ = at + 1;
    return std::unexpected(fail("invalid number"));
  };
  const bool negative = p[i] == '-';
  // "-" alone ends the text, which is EOF at column 1.
  if (negative && ++i >= n) return eof();
  std::uint64_t magnitude = 0;
  bool wide = false;  // more than 64 bits of integer
  std::size_t digits = 0;
  // A leading 0 must stand alone. In "[01]" pos_ is left on the '1', and fail_peek reports column
  // 3.
  if (p[i] == '0') {
    ++i;
    if (i < n && is_digit(p[i])) {
      pos_ = i;
      return std::unexpected(fail_peek("invalid number"));
    }
  } else if (is_digit(p[i])) {
    const std::size_t first = i;
    // read_digits returns the digit count and builds magnitude from the leading digits.
    digits = bytes8::read_digits(p + i, p + n, magnitude);
    i += digits;
    if (digits > bytes8::kExactDigits) {
      // read_digits kept the first 19 digits: a 20th may still fit.
      wide = !fits_u64(text_.substr(first, digits));
      // With 20 digits that fit, the last one is folded in here.
      if (!wide) magnitude = magnitude * 10 + unsigned(p[i - 1] - '0');
    }
  } else {
    // "-x" sets pos_ just past the 'x', which is column 2.
    return invalid(i);
  }
  // A float whose digits (after a leading "0.") number at most 19 is mantissa x 10^exp10
  // exactly, for the fast conversion below; longer ones convert from their text.
  std::uint64_t mantissa = magnitude;
  // A value of 0 contributes no significant digits, so "0.5" has 1 and still takes the fast path.
  std::size_t significant = magnitude == 0 ? 0 : digits;
  int exp10 = 0;
  bool is_float = false;
  if (i < n && p[i] == '.') {
    if (++i >= n) return eof();
    if (!is_digit(p[i])) return invalid(i);
    std::uint64_t fraction = 0;
    const std::size_t count = bytes8::read_digits(p + i, p + n, fraction);
    i += count;
    significant += count;
    // When the digits exceed 19, mantissa and exp10 are left alone, and exact below turns false.
    if (significant <= bytes8::kExactDigits) {
      // For "12.34", 12 × 100 + 34 gives mantissa 1234 and exp10 −2.
      mantissa = mantissa * bytes8::kPowersOfTen[count] + fraction;
      exp10 = -static_cast<int>(count);
    }
    is_float = true;
  }
  // Computed before the exponent, which does not change how many digits there are.
  const bool exact = !wide && significant <= bytes8::kExactDigits;
  if (i < n && (p[i] == 'e' || p[i] == 'E')) {
    bool negative_exponent = false;
    if (++i < n && (p[i] == '+' || p[i] == '-')) negative_exponent = p[i++] == '-';
    if (i >= n) return eof();
    if (!is_digit(p[i])) return invalid(i);
    int e = 0;
    for (; i < n && is_digit(p[i]); ++i) {
      // e stops growing once it reaches 100000, so a long exponent cannot overflow int. The
      // remaining digits are still consumed.
      if (e < 100000) e = e * 10 + (p[i] - '0');
    }
    exp10 += negative_exponent ? -e : e;
    is_float = true;
  }
  pos_ = i;
  std::string_view lexeme = text_.substr(start, i - start);
  // For "0.16", mantissa is 16 and exp10 is −2, so the result is 16 / 100, correctly rounded.
  if (is_float && exact && is_short_decimal(mantissa, exp10)) {
    // Exact at once (short_decimal.h); other floats convert on demand.
    return Number::from_double(short_decimal(mantissa, exp10, negative), lexeme);
  }
  // Floats outside the short range and integers wider than 64 bits keep their text, and convert
  // only when asked.
  if (is_float || wide) return Number::from_float_lexeme(lexeme);
  if (!negative) return Number::from_unsigned(magnitude, lexeme);
  // Negative magnitudes up to 2^63 fit in int64. Above that, the number is kept as a float lexeme.
  if (magnitude > (std::uint64_t{1} << 63)) return Number::from_float_lexeme(lexeme);
  // The unsigned 0 − magnitude wraps to the two's-complement pattern, so 2^63 becomes INT64_MIN.
  return Number::from_negative(static_cast<std::int64_t>(0 - magnitude), lexeme);
}

// A string from its plain start up to text_[i], the first byte that is not plain: the
// rest of it, byte by byte.
std::expected<std::string_view, Error> TextCursor::scan_string_from(std::size_t start,
                                                                    std::size_t i) {
  // Each pass handles one byte that the plain run stopped at, then resumes the run after it.
  const char* p = text_.data();
  const std::size_t n = text_.size();
  while (true) {
    if (i >= n) {
      pos_ = n;
      return std::unexpected(fail("EOF while parsing a string"));
    }
    unsigned char c = static_cast<unsigned char>(p[i]);
    // No escape was met, so the result is a view into the text itself.
    if (c == '"') {
      pos_ = i + 1;
      return text_.substr(start, i - start);
    }
    if (c == '\\') return scan_escaped(start, i);
    if (c < 0x20) {
      pos_ = i + 1;
      return std::unexpected(
          fail("control character (\\u0000-\\u001F) found while parsing a string"));
    }
    // A length of 0 marks a bad sequence; the tests expect this for overlong forms, encoded
    // surrogates and code points above U+10FFFF.
    std::size_t len = utf8_sequence_length(reinterpret_cast<const unsigned char*>(p + i), n - i);
    if (len == 0) {
      pos_ = i + 1;
      return std::unexpected(fail("invalid unicode code point"));
    }
    i = plain_end(i + len);
  }
}

// The slow path of a string that holds an escape: its text is built in scratch_.
std::expected<std::string_view, Error> TextCursor::scan_escaped(std::size_t start, std::size_t i) {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  // scratch_ starts with the bytes already scanned, which needed no decoding.
  scratch_.assign(p + start, i - start);
  auto eof = [&]() {
    pos_ = n;
    return std::unexpected(fail("EOF while parsing a string"));
  };
  auto error_at = [&](std::size_t at, const char* message) {
    pos_ = at;
    return std::unexpected(fail(message));
  };
  // Reads four hex digits at p[at].
  auto hex4 = [&](std::size_t at, std::uint32_t& out) -> bool {
    out = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      if (at + k >= n) return false;
      int v = hex_value(p[at + k]);
      if (v < 0) return false;
      out = out * 16 + static_cast<std::uint32_t>(v);
    }
    return true;
  };
  while (true) {
    std::size_t run = i;
    i = plain_end(i);
    scratch_.append(p + run, i - run);
    if (i >= n) return eof();
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == '"') {
      pos_ = i + 1;
      return std::string_view(scratch_);
    }
    if (c < 0x20) {
      return error_at(i + 1, "control character (\\u0000-\\u001F) found while parsing a string");
    }
    // A multi-byte sequence is checked and copied whole.
    if (c >= 0x80) {
      std::size_t len = utf8_sequence_length(reinterpret_cast<const unsigned char*>(p + i), n - i);
      if (len == 0) return error_at(i + 1, "invalid unicode code point");
      scratch_.append(p + i, len);
      i += len;
      continue;
    }
    // A backslash.
    if (++i >= n) return eof();
    char e = p[i++];
    switch (e) {
      case '"':
        scratch_ += '"';
        break;
      case '\\':
        scratch_ += '\\';
        break;
      case '/':
        scratch_ += '/';
        break;
      case 'b':
        scratch_ += '\b';
        break;
      case 'f':
        scratch_ += '\f';
        break;
      case 'n':
        scratch_ += '\n';
        break;
      case 'r':
        scratch_ += '\r';
        break;
      case 't':
        scratch_ += '\t';
        break;
      case 'u': {
        std::uint32_t cp;
        if (!hex4(i, cp)) return i + 4 > n ? eof() : error_at(i + 4, "invalid escape");
        i += 4;
        // A trailing surrogate without a leading one before it is refused.
        if (cp >= 0xDC00 && cp <= 0xDFFF) {
          return error_at(i, "lone trailing surrogate in hex escape");
        }
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          // A leading surrogate must be followed at once by the escape of a trailing one.
          if (i >= n || (p[i] == '\\' && i + 1 >= n)) return eof();
          if (p[i] != '\\' || p[i + 1] != 'u')
            return error_at(i, "lone leading surrogate in hex escape");
          std::uint32_t low;
          if (!hex4(i + 2, low)) return i + 6 > n ? eof() : error_at(i + 6, "invalid escape");
          i += 6;
          if (low < 0xDC00 || low > 0xDFFF) {
            return error_at(i, "lone leading surrogate in hex escape");
          }
          // Joins the pair: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(scratch_, cp);
        break;
      }
      default:
        return error_at(i, "invalid escape");
    }
  }
}

// On ']' this closes the array and lowers depth_. Otherwise it tells "trailing comma" (a comma
// then ']') from any other following byte.
Status TextCursor::end_array() {
  skip_space();
  if (pos_ >= text_.size()) return std::unexpected(fail("EOF while parsing a list"));
  char c = text_[pos_];
  if (c == ']') {
    ++pos_;
    --depth_;
    first_ = false;
    return {};
  }
  if (first_) return std::unexpected(fail_peek("trailing characters"));
  if (c != ',') return std::unexpected(fail_peek("expected `,` or `]`"));
  ++pos_;
  skip_space();
  if (pos_ < text_.size() && text_[pos_] == ']') {
    return std::unexpected(fail_peek("trailing comma"));
  }
  return std::unexpected(fail_peek("trailing characters"));
}

// Checks the value as strictly as a read would, including escapes, UTF-8 and the nesting limit
// through enter.
Status TextCursor::skip() {
  auto kind = peek();
  if (!kind) return std::unexpected(kind.error());
  switch (*kind) {
    case Kind::Null:
      return literal("null");
    case Kind::Bool:
      return literal(text_[pos_] == 't' ? "true" : "false");
    case Kind::Number: {
      auto n = scan_number();
      if (!n) return std::unexpected(n.error());
      return {};
    }
    case Kind::String: {
      auto s = scan_string();
      if (!s) return std::unexpected(s.error());
      return {};
    }
    case Kind::Array: {
      // Containers recurse element by element, so a skipped array still fails on a bad member.
      if (auto s = enter(); !s) return s;
      while (true) {
        auto more = next_element();
        if (!more) return std::unexpected(more.error());
        if (!*more) return {};
        if (auto s = skip(); !s) return s;
      }
    }
    case Kind::Object: {
      if (auto s = enter(); !s) return s;
      std::string_view name;
      while (true) {
        auto more = next_member(name);
        if (!more) return std::unexpected(more.error());
        if (!*more) return {};
        if (auto s = skip(); !s) return s;
      }
    }
  }
  return {};
}

// Only whitespace may follow the top-level value.
Status TextCursor::finish() {
  skip_space();
  if (pos_ < text_.size()) return std::unexpected(fail_peek("trailing characters"));
  return {};
}

// Consumes a scalar so that the error's position falls after it. For a container, only the bracket
// is consumed.
Error TextCursor::unexpected(std::string_view expected) {
  auto kind = peek();
  if (!kind) return kind.error();
  std::string found;
  switch (*kind) {
    case Kind::Null:
      if (auto s = literal("null"); !s) return s.error();
      found = "null";
      break;
    case Kind::Bool: {
      bool value = text_[pos_] == 't';
      if (auto s = literal(value ? "true" : "false"); !s) return s.error();
      found = describe_bool(value);
      break;
    }
    case Kind::Number: {
      auto n = scan_number();
      if (!n) return n.error();
      // A float too large for a double reports that, rather than a type mismatch.
      if (n->number_class() == NumberClass::Float && !n->as_f64()) {
        return fail("number out of range");
      }
      found = n->describe();
      break;
    }
    case Kind::String: {
      auto s = scan_string();
      if (!s) return s.error();
      found = describe_string(*s);
      break;
    }
    case Kind::Array:
      ++pos_;
      found = "sequence";
      break;
    case Kind::Object:
      ++pos_;
      found = "map";
      break;
  }
  return fail(invalid_type(found, expected));
}

}  // namespace platform::json
