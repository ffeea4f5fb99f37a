// The server side of the WebSocket protocol (RFC 6455), as much as the browser test host
// needs to carry the page's IPC over one loopback connection: the opening handshake's
// accept token, reading the page's (masked) frames and writing the host's (unmasked)
// ones. Extensions and subprotocols are never negotiated.
//
// Hand-written rather than taken from a library: Debian's WebSocket libraries are either
// unmaintained (websocketpp, last released in 2020, on Boost.Asio) or a whole event-loop
// HTTP server (libwebsockets) in place of the small blocking server this test host is;
// the framing itself is a page of code, checked here by a round trip and a table of
// malformed frames, and by a real browser in the interface tests.
//
// Thread safety: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace browser_host::websocket {

enum class Opcode : std::uint8_t {
  Continuation = 0x0,
  Text = 0x1,
  Binary = 0x2,
  Close = 0x8,
  Ping = 0x9,
  Pong = 0xA,
};

struct Frame {
  bool fin = true;
  Opcode opcode = Opcode::Text;
  std::string payload;  // unmasked
};

// The Sec-WebSocket-Accept value answering the page's Sec-WebSocket-Key.
std::string accept_token(std::string_view key);

// One frame from the front of `bytes`, as a client must send it (masked), with the number
// of bytes it took; nothing when `bytes` holds only part of a frame. A frame that breaks
// the protocol (unmasked, reserved bits or opcodes, a control frame that is fragmented or
// longer than 125 bytes) or whose payload exceeds `max_payload` is an error naming why.
struct Parsed {
  Frame frame;
  std::size_t consumed = 0;
};
std::expected<std::optional<Parsed>, std::string> parse_client_frame(std::string_view bytes,
                                                                     std::size_t max_payload);

// A whole (FIN) server frame: unmasked, as a server must send it.
std::string server_frame(Opcode opcode, std::string_view payload);

// A masked client frame, for tests of the reader.
std::string client_frame(Opcode opcode, std::string_view payload, bool fin = true,
                         std::uint32_t mask = 0x37fa213d);

}  // namespace browser_host::websocket
