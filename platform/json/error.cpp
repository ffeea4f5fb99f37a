/*
 * Builds the message texts declared in error.h: descriptions of a found value, quoted and escaped
 * for display, and the fixed wordings that readers combine with them.
 */
#include "platform/json/error.h"

#include <cstdio>

#include "platform/json/number.h"
#include "platform/unicode/text.h"

namespace platform::json {

std::string describe_string(std::string_view text) {
  // Quoted with the escapes a reader of the message needs to see the text exactly.
  std::string out = "string \"";
  // Only the excerpt is quoted, so a long input still gives a short message. Bytes are taken
  // unsigned so that bytes of 0x80 and up pass through unchanged instead of testing below 0x20.
  for (unsigned char c : platform::unicode::excerpt(text)) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string describe_integer(std::string_view digits) {
  return "integer `" + std::string(digits) + "`";
}

std::string describe_float(double value) { return "floating point `" + display_float(value) + "`"; }

std::string describe_bool(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string invalid_type(std::string_view unexpected, std::string_view expected) {
  return "invalid type: " + std::string(unexpected) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view unexpected, std::string_view expected) {
  return "invalid value: " + std::string(unexpected) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view name) {
  return "missing field `" + std::string(name) + "`";
}

std::string duplicate_field(std::string_view name) {
  return "duplicate field `" + std::string(name) + "`";
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> accepted) {
  // The rejected name is cut to an excerpt, but the accepted names are listed whole.
  std::string out = "unknown variant `" + platform::unicode::excerpt(name) + "`, ";
  auto quoted = [](std::string_view n) { return "`" + std::string(n) + "`"; };
  // The wording follows how many names are accepted: none, one, two joined by "or", or three and
  // more listed with commas after "expected one of", as in `a`, `b`, `c`.
  switch (accepted.size()) {
    case 0:
      out += "there are no variants";
      break;
    case 1:
      out += "expected " + quoted(accepted[0]);
      break;
    case 2:
      out += "expected " + quoted(accepted[0]) + " or " + quoted(accepted[1]);
      break;
    default:
      out += "expected one of ";
      for (std::size_t i = 0; i < accepted.size(); ++i) {
        if (i > 0) out += ", ";
        out += quoted(accepted[i]);
      }
  }
  return out;
}

}  // namespace platform::json
