/*
 * Implements the WebSocket handshake token and frame codec. accept_token SHA-1 hashes the client's
 * key joined to a fixed protocol string and base64-encodes the digest. parse_client_frame
 * validates and unmasks one frame from the front of a buffer. server_frame and client_frame build
 * frames, sharing put_length's length encoding. No state is kept between calls, so the caller
 * carries unconsumed bytes from one parse to the next.
 */
#include "testing/browser_host/websocket.h"

#include <openssl/evp.h>

#include <array>

#include "platform/base64/base64.h"

namespace browser_host::websocket {

namespace {

constexpr std::string_view kHandshakeGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// Opcodes 0x8 and above are control frames.
bool is_control(Opcode op) { return static_cast<std::uint8_t>(op) >= 0x8; }

// Allows continuation, text, binary, close, ping and pong; 0x3–0x7 and 0xB–0xF are refused.
bool is_known(std::uint8_t op) { return op <= 0x2 || (op >= 0x8 && op <= 0xA); }

// A length under 126 fits in the 7 low bits. Up to 65535 it is the marker 126 followed by two
// big-endian bytes, and above that it is 127 followed by eight. For example, 200 is written as
// 0x7E 0x00 0xC8. `first_bit` carries the mask flag.
void put_length(std::string& out, std::uint8_t first_bit, std::size_t n) {
  if (n < 126) {
    out.push_back(static_cast<char>(first_bit | n));
  } else if (n <= 0xFFFF) {
    out.push_back(static_cast<char>(first_bit | 126));
    // The char cast keeps only the low byte of each shifted value.
    for (int shift = 8; shift >= 0; shift -= 8) out.push_back(static_cast<char>(n >> shift));
  } else {
    out.push_back(static_cast<char>(first_bit | 127));
    for (int shift = 56; shift >= 0; shift -= 8) {
      out.push_back(static_cast<char>(static_cast<std::uint64_t>(n) >> shift));
    }
  }
}

}  // namespace

std::string accept_token(std::string_view key) {
  std::string text(key);
  text += kHandshakeGuid;
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  // `size` receives the digest length (20 bytes for SHA-1), so only that part of the array is
  // encoded.
  EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha1(), nullptr);
  return platform::base64::encode(
      std::string_view(reinterpret_cast<const char*>(digest.data()), size));
}

std::expected<std::optional<Parsed>, std::string> parse_client_frame(std::string_view bytes,
                                                                     std::size_t max_payload) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  if (bytes.size() < 2) return std::nullopt;
  const std::uint8_t b0 = byte(0);
  const std::uint8_t b1 = byte(1);
  // No extension is negotiated, so any set reserved bit is refused.
  if ((b0 & 0x70) != 0) return std::unexpected("a reserved bit is set");
  if (!is_known(b0 & 0x0F)) return std::unexpected("unknown opcode");
  if ((b1 & 0x80) == 0) return std::unexpected("a client frame must be masked");
  const auto opcode = static_cast<Opcode>(b0 & 0x0F);
  const bool fin = (b0 & 0x80) != 0;

  std::size_t at = 2;
  std::uint64_t length = b1 & 0x7F;
  if (length >= 126) {
    const std::size_t width = length == 126 ? 2 : 8;
    if (bytes.size() < at + width) return std::nullopt;
    length = 0;
    for (std::size_t i = 0; i < width; ++i) length = (length << 8) | byte(at + i);
    at += width;
    // The longest form must not be used for a short length: a 100-byte payload sent in the
    // two-byte form is refused.
    if ((width == 2 && length < 126) || (width == 8 && length <= 0xFFFF)) {
      return std::unexpected("the length is not in its shortest form");
    }
  }
  // Checked before waiting for the payload, so a bad header is refused as soon as its first bytes
  // arrive.
  if (is_control(opcode) && (!fin || length > 125)) {
    return std::unexpected("a control frame must be whole and at most 125 bytes");
  }
  if (length > max_payload) return std::unexpected("the frame is too large");
  // Needs the four mask bytes and the payload. A 5-byte payload with a short header needs 2 + 4 +
  // 5 = 11 bytes, and fewer yields "not yet".
  if (bytes.size() < at + 4 + length) return std::nullopt;

  const std::size_t mask_at = at;
  at += 4;
  Parsed parsed{Frame{fin, opcode, std::string(bytes.substr(at, length))}, at + length};
  for (std::size_t i = 0; i < parsed.frame.payload.size(); ++i) {
    // Byte i is XORed with mask byte i % 4, which undoes the client's masking.
    parsed.frame.payload[i] = static_cast<char>(parsed.frame.payload[i] ^ bytes[mask_at + i % 4]);
  }
  return parsed;
}

std::string server_frame(Opcode opcode, std::string_view payload) {
  std::string out;
  // Ten bytes is the longest unmasked header: 1 + 1 + 8.
  out.reserve(payload.size() + 10);
  // Server frames always have FIN set, so the host never fragments what it sends.
  out.push_back(static_cast<char>(0x80 | static_cast<std::uint8_t>(opcode)));
  put_length(out, 0x00, payload.size());
  out += payload;
  return out;
}

std::string client_frame(Opcode opcode, std::string_view payload, bool fin, std::uint32_t mask) {
  std::string out;
  out.push_back(static_cast<char>((fin ? 0x80 : 0x00) | static_cast<std::uint8_t>(opcode)));
  put_length(out, 0x80, payload.size());
  const std::array<char, 4> key = {static_cast<char>(mask >> 24), static_cast<char>(mask >> 16),
                                   static_cast<char>(mask >> 8), static_cast<char>(mask)};
  // Key bytes are written high first, and payload byte i is XORed with key byte i % 4, mirroring
  // the parser.
  out.append(key.data(), key.size());
  for (std::size_t i = 0; i < payload.size(); ++i) out.push_back(static_cast<char>(payload[i] ^ key[i % 4]));
  return out;
}

}  // namespace browser_host::websocket
