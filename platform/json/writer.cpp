#include "platform/json/writer.h"

#include <charconv>
#include <cmath>

#include "platform/json/utf8.h"

namespace platform::json {

namespace {

// The longest text that quoted() and key() build on the stack before one append.
constexpr std::size_t kShortText = 64;

// A byte that a string holds as it is: printable ASCII but the quotation mark and the
// reverse solidus.
bool plain(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x20 && u < 0x80 && u != '"' && u != '\\';
}

bool plain(std::string_view text) {
  for (char c : text) {
    if (!plain(c)) return false;
  }
  return true;
}

}  // namespace

void Writer::newline() {
  out_ += '\n';
  out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (depth_ == 0) return;
  if (has_items_) out_ += ',';
  if (pretty_) newline();
}

void Writer::null() { scalar("null"); }

void Writer::boolean(bool value) { scalar(value ? "true" : "false"); }

void Writer::number(double value) {
  before_value();
  if (std::isfinite(value)) {
    append_float(out_, value);
  } else {
    out_ += "null";
  }
  has_items_ = true;
}

void Writer::number(const Number& value) {
  switch (value.number_class()) {
    case NumberClass::Unsigned:
      return integer(*value.as_u64());
    case NumberClass::Negative:
      // "-0" stays the float it reads as.
      if (*value.as_i64() != 0) return integer(*value.as_i64());
      break;
    case NumberClass::Float:
      break;
  }
  number(value.as_f64().value_or(NAN));
}

void Writer::scalar(std::string_view text) {
  before_value();
  out_ += text;
  has_items_ = true;
}

void Writer::quoted(std::string_view text) {
  // Most texts, every member name among them, need no escape and go in one append.
  if (text.size() <= kShortText && plain(text)) {
    char buffer[kShortText + 2];
    buffer[0] = '"';
    text.copy(buffer + 1, text.size());
    buffer[text.size() + 1] = '"';
    out_.append(buffer, text.size() + 2);
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out_ += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      std::size_t length = utf8_sequence_length(
          reinterpret_cast<const unsigned char*>(text.data() + i), text.size() - i);
      if (length > 0) {
        i += length - 1;
        continue;
      }
      // Ill-formed bytes (an operating system's or a vendor's text, say) become U+FFFD, so
      // that everything written reads back.
      out_.append(text.data() + run, i - run);
      run = i + 1;
      out_ += "\xEF\xBF\xBD";
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      case '\b':
        out_ += "\\b";
        break;
      case '\f':
        out_ += "\\f";
        break;
      default:
        out_ += "\\u00";
        out_ += kHex[c >> 4];
        out_ += kHex[c & 0xF];
    }
  }
  out_.append(text.data() + run, text.size() - run);
  out_ += '"';
}

void Writer::string(std::string_view value) {
  before_value();
  quoted(value);
  has_items_ = true;
}

void Writer::begin_array() {
  before_value();
  out_ += '[';
  ++depth_;
  has_items_ = false;
}

void Writer::end_array() {
  --depth_;
  if (pretty_ && has_items_) newline();
  out_ += ']';
  has_items_ = true;
}

void Writer::begin_object() {
  before_value();
  out_ += '{';
  ++depth_;
  has_items_ = false;
}

void Writer::key(std::string_view name) {
  after_key_ = true;
  // The compact form of a plain name, the comma before it included, in one append.
  if (!pretty_ && name.size() <= kShortText && plain(name)) {
    char buffer[kShortText + 4];
    char* p = buffer;
    if (has_items_) *p++ = ',';
    *p++ = '"';
    p += name.copy(p, name.size());
    *p++ = '"';
    *p++ = ':';
    out_.append(buffer, static_cast<std::size_t>(p - buffer));
    return;
  }
  if (has_items_) out_ += ',';
  if (pretty_) newline();
  quoted(name);
  out_ += pretty_ ? ": " : ":";
}

void Writer::end_object() {
  --depth_;
  if (pretty_ && has_items_) newline();
  out_ += '}';
  has_items_ = true;
}

}  // namespace platform::json
