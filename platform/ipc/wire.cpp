#include "platform/ipc/wire.h"

#include "platform/json/json.h"

namespace platform::ipc {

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
  auto read = [&]() -> platform::json::Status {
    if (auto s = c.begin_array(); !s) return s;
    if (auto s = read_text(out.key); !s) return s;
    if (auto s = read_text(out.command); !s) return s;
    auto more = c.next_element();
    if (!more) return std::unexpected(more.error());
    if (!*more) return std::unexpected(c.fail("the request has no arguments"));
    std::size_t start = c.mark().pos;
    if (auto s = c.skip(); !s) return s;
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
