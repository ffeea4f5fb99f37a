// The texts that cross between the bridge (bridge.js) and a host, in both directions.
// Every host (the desktop window, the browser test host) reads and writes them through
// here, so the bridge has one wire to speak.
//
//   request  (page to host)  [key, command, args]   args: the JSON.stringify'd argument
//                                                    value, passed on to the command as is
//   answer   (host to page)  [after, ok, value]     ok true: value is the answer; false:
//                                                    the error value. `after`: the last
//                                                    channel batch that must be handled first
//   batch    (host to page)  receive(seq, [id, message, id, message, ...])
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace platform::ipc {

struct WireRequest {
  std::string key;
  std::string command;
  std::string_view arguments;  // a view into the request's text
};

// Reads a request; a text of any other shape is refused with the reader's reason. The
// arguments are only delimited (by their quotes and brackets), never checked here: an
// argument the command cannot read gets the command's own refusal, which names it.
std::expected<WireRequest, std::string> decode_request(std::string_view text);

// The answer text; `value` must be one JSON value.
std::string encode_answer(std::uint64_t after, bool ok, std::string_view value);

}  // namespace platform::ipc
