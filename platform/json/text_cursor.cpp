#include "platform/json/text_cursor.h"

#include <array>
#include <cstring>

#include "platform/json/short_decimal.h"
#include "platform/json/utf8.h"

namespace platform::json {
namespace {

// Bytes that a string's fast path copies as they are: printable ASCII except '"' and '\\'.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[c] = c != '"' && c != '\\';
  return t;
}();

constexpr std::array<bool, 256> kSpace = [] {
  std::array<bool, 256> t{};
  t[' '] = t['\t'] = t['\n'] = t['\r'] = true;
  return t;
}();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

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

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void TextCursor::skip_space() {
  while (pos_ < text_.size() && kSpace[static_cast<unsigned char>(text_[pos_])]) ++pos_;
}

Error TextCursor::fail_at(std::size_t end, std::string message) const {
  // Line and column of the byte before `end`, counted only when an error is reported.
  std::string_view consumed = text_.substr(0, end);
  std::size_t line_start = consumed.rfind('\n');
  line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
  std::size_t line = 1;
  for (std::size_t i = 0; i < line_start; ++i) line += text_[i] == '\n';
  message += " at line " + std::to_string(line) + " column " + std::to_string(end - line_start);
  return Error(std::move(message));
}

Error TextCursor::fail(std::string message) const { return fail_at(pos_, std::move(message)); }

Error TextCursor::fail_peek(std::string message) const {
  return fail_at(std::min(pos_ + 1, text_.size()), std::move(message));
}

std::expected<Kind, Error> TextCursor::peek() {
  skip_space();
  if (pos_ >= text_.size()) return std::unexpected(fail("EOF while parsing a value"));
  switch (text_[pos_]) {
    case 'n':
      return Kind::Null;
    case 't':
    case 'f':
      return Kind::Bool;
    case '"':
      return Kind::String;
    case '[':
      return Kind::Array;
    case '{':
      return Kind::Object;
    case '-':
    case '0' ... '9':
      return Kind::Number;
    default:
      return std::unexpected(fail_peek("expected value"));
  }
}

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
  if (*kind != Kind::Null) return std::unexpected(unexpected(expected));
  return literal("null");
}

std::expected<bool, Error> TextCursor::read_bool(std::string_view expected) {
  auto kind = peek();
  if (!kind) return std::unexpected(kind.error());
  if (*kind != Kind::Bool) return std::unexpected(unexpected(expected));
  bool value = text_[pos_] == 't';
  if (auto s = literal(value ? "true" : "false"); !s) return std::unexpected(s.error());
  return value;
}

std::expected<std::string_view, Error> TextCursor::read_string(std::string_view expected) {
  auto kind = peek();
  if (!kind) return std::unexpected(kind.error());
  if (*kind != Kind::String) return std::unexpected(unexpected(expected));
  return scan_string();
}

std::expected<Number, Error> TextCursor::read_number(std::string_view expected) {
  auto kind = peek();
  if (!kind) return std::unexpected(kind.error());
  if (*kind != Kind::Number) return std::unexpected(unexpected(expected));
  return scan_number();
}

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
  if (negative && ++i >= n) return eof();
  std::uint64_t magnitude = 0;
  bool wide = false;  // more than 64 bits of integer
  const std::size_t digits_start = i;
  if (p[i] == '0') {
    ++i;
    if (i < n && is_digit(p[i])) {
      pos_ = i;
      return std::unexpected(fail_peek("invalid number"));
    }
  } else if (is_digit(p[i])) {
    for (; i < n && is_digit(p[i]); ++i) {
      unsigned d = static_cast<unsigned>(p[i] - '0');
      if (magnitude > (UINT64_MAX - d) / 10) wide = true;
      magnitude = magnitude * 10 + d;
    }
  } else {
    return invalid(i);
  }
  // A float whose significant digits fit 19 decimal digits, kept as mantissa × 10^exp10,
  // for the exact fast conversion below.
  std::uint64_t mantissa = magnitude;
  int significant = magnitude == 0 ? 0 : static_cast<int>(i - digits_start);
  bool exact = !wide && significant <= 19;
  int exp10 = 0;
  bool is_float = false;
  if (i < n && p[i] == '.') {
    if (++i >= n) return eof();
    if (!is_digit(p[i])) return invalid(i);
    for (; i < n && is_digit(p[i]); ++i) {
      unsigned d = static_cast<unsigned>(p[i] - '0');
      if (significant < 19) {
        mantissa = mantissa * 10 + d;
        --exp10;
        if (mantissa != 0) ++significant;
      } else if (d != 0) {
        exact = false;
      }
    }
    is_float = true;
  }
  if (i < n && (p[i] == 'e' || p[i] == 'E')) {
    bool negative_exponent = false;
    if (++i < n && (p[i] == '+' || p[i] == '-')) negative_exponent = p[i++] == '-';
    if (i >= n) return eof();
    if (!is_digit(p[i])) return invalid(i);
    int e = 0;
    for (; i < n && is_digit(p[i]); ++i) {
      if (e < 100000) e = e * 10 + (p[i] - '0');
    }
    exp10 += negative_exponent ? -e : e;
    is_float = true;
  }
  pos_ = i;
  std::string_view lexeme = text_.substr(start, i - start);
  if (is_float && exact && is_short_decimal(mantissa, exp10)) {
    // Exact at once (short_decimal.h); other floats convert on demand.
    return Number::from_double(short_decimal(mantissa, exp10, negative), lexeme);
  }
  if (is_float || wide) return Number::from_float_lexeme(lexeme);
  if (!negative) return Number::from_unsigned(magnitude, lexeme);
  if (magnitude > (std::uint64_t{1} << 63)) return Number::from_float_lexeme(lexeme);
  return Number::from_negative(static_cast<std::int64_t>(0 - magnitude), lexeme);
}

std::expected<std::string_view, Error> TextCursor::scan_string() {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  const std::size_t start = pos_ + 1;
  std::size_t i = start;
  while (true) {
    while (i < n && kPlain[static_cast<unsigned char>(p[i])]) ++i;
    if (i >= n) {
      pos_ = n;
      return std::unexpected(fail("EOF while parsing a string"));
    }
    unsigned char c = static_cast<unsigned char>(p[i]);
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
    std::size_t len = utf8_sequence_length(reinterpret_cast<const unsigned char*>(p + i), n - i);
    if (len == 0) {
      pos_ = i + 1;
      return std::unexpected(fail("invalid unicode code point"));
    }
    i += len;
  }
}

// The slow path of a string that holds an escape: its text is built in scratch_.
std::expected<std::string_view, Error> TextCursor::scan_escaped(std::size_t start, std::size_t i) {
  const char* p = text_.data();
  const std::size_t n = text_.size();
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
    while (i < n && kPlain[static_cast<unsigned char>(p[i])]) ++i;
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

Status TextCursor::enter() {
  if (depth_ >= kMaxDepth) return std::unexpected(fail_peek("recursion limit exceeded"));
  ++depth_;
  ++pos_;
  first_ = true;
  return {};
}

Status TextCursor::begin_array(std::string_view expected) {
  auto kind = peek();
  if (!kind) return std::unexpected(kind.error());
  if (*kind != Kind::Array) return std::unexpected(unexpected(expected));
  return enter();
}

std::expected<bool, Error> TextCursor::next_element() {
  skip_space();
  if (pos_ >= text_.size()) return std::unexpected(fail("EOF while parsing a list"));
  char c = text_[pos_];
  if (first_) {
    first_ = false;
    if (c != ']') return true;
  } else if (c == ',') {
    ++pos_;
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      return std::unexpected(fail_peek("trailing comma"));
    }
    return true;
  } else if (c != ']') {
    return std::unexpected(fail_peek("expected `,` or `]`"));
  }
  ++pos_;
  --depth_;
  return false;
}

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

Status TextCursor::begin_object(std::string_view expected) {
  auto kind = peek();
  if (!kind) return std::unexpected(kind.error());
  if (*kind != Kind::Object) return std::unexpected(unexpected(expected));
  return enter();
}

std::expected<bool, Error> TextCursor::next_member(std::string_view& name) {
  skip_space();
  if (pos_ >= text_.size()) return std::unexpected(fail("EOF while parsing an object"));
  char c = text_[pos_];
  if (first_) {
    first_ = false;
    if (c == '}') {
      ++pos_;
      --depth_;
      return false;
    }
  } else if (c == ',') {
    ++pos_;
    skip_space();
    if (pos_ >= text_.size()) return std::unexpected(fail("EOF while parsing a value"));
    c = text_[pos_];
    if (c == '}') return std::unexpected(fail_peek("trailing comma"));
  } else if (c == '}') {
    ++pos_;
    --depth_;
    return false;
  } else {
    return std::unexpected(fail_peek("expected `,` or `}`"));
  }
  if (c != '"') return std::unexpected(fail_peek("key must be a string"));
  auto key = scan_string();
  if (!key) return std::unexpected(key.error());
  name = *key;
  skip_space();
  if (pos_ >= text_.size()) return std::unexpected(fail("EOF while parsing an object"));
  if (text_[pos_] != ':') return std::unexpected(fail_peek("expected `:`"));
  ++pos_;
  return true;
}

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

Status TextCursor::finish() {
  skip_space();
  if (pos_ < text_.size()) return std::unexpected(fail_peek("trailing characters"));
  return {};
}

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
