#include "platform/ipc/wire.h"

#include "platform/json/json.h"

namespace platform::ipc {
namespace {

// Where the string, array or object that opens at text[i] ends, found by its quotes and
// brackets alone; npos when the text ends first. What the value holds (its escapes, its
// UTF-8, its depth) is left unchecked on purpose: the command reads the argument text
// whole, and its refusal names the argument, the command and the reason, where a refusal
// here could only say that the request was unreadable.
std::size_t end_of_value(std::string_view text, std::size_t i) {
  std::size_t open = 0;  // brackets not yet closed
  bool in_string = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
        if (open == 0) return i + 1;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      ++open;
    } else if ((c == ']' || c == '}') && --open == 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::expected<WireRequest, std::string> decode_request(std::string_view text) {
  using platform::json::TextCursor;
  TextCursor c(text);
  WireRequest out;
  auto read_text = [&](std::string& into) -> platform::json::Status {
    auto more = c.next_element();
    if (!more) return std::unexpected(more.error());
    if (!*more) return std::unexpected(c.fail("the request ends early"));
    auto s = c.read_string();
    if (!s) return std::unexpected(s.error());
    into = *s;
    return {};
  };
  auto skip_arguments = [&]() -> platform::json::Status {
    const TextCursor::Mark start = c.mark();
    const char first = start.pos < text.size() ? text[start.pos] : '\0';
    if (first != '"' && first != '[' && first != '{') return c.skip();
    const std::size_t end = end_of_value(text, start.pos);
    if (end == std::string_view::npos) {
      c.rewind({text.size(), start.depth, false});
      return std::unexpected(c.fail(first == '"'   ? "EOF while parsing a string"
                                    : first == '[' ? "EOF while parsing a list"
                                                   : "EOF while parsing an object"));
    }
    c.rewind({end, start.depth, false});
    return {};
  };
  auto read = [&]() -> platform::json::Status {
    if (auto s = c.begin_array(); !s) return s;
    if (auto s = read_text(out.key); !s) return s;
    if (auto s = read_text(out.command); !s) return s;
    auto more = c.next_element();
    if (!more) return std::unexpected(more.error());
    if (!*more) return std::unexpected(c.fail("the request has no arguments"));
    std::size_t start = c.mark().pos;
    if (auto s = skip_arguments(); !s) return s;
    out.arguments = text.substr(start, c.mark().pos - start);
    if (auto s = c.end_array(); !s) return s;
    return c.finish();
  };
  if (auto s = read(); !s) return std::unexpected("unreadable request: " + s.error().message());
  return out;
}

std::string encode_answer(std::uint64_t after, bool ok, std::string_view value) {
  std::string out;
  out.reserve(value.size() + 32);
  out += '[';
  out += std::to_string(after);
  out += ok ? ",true," : ",false,";
  out += value;
  out += ']';
  return out;
}

}  // namespace platform::ipc
