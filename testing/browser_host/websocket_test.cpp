/*
 * Tests the codec with the protocol's handshake example and with client frames of each length form
 * parsed back intact, checking that a frame cut short reports "not yet". It also checks that the
 * FIN bit and the opcode survive, that a table of frames each breaking one rule is refused, and
 * that server frames have the expected byte layout.
 */
#include "testing/browser_host/websocket.h"

#include <gtest/gtest.h>

namespace browser_host::websocket {
namespace {

TEST(WebSocket, AcceptTokenOfTheProtocolsOwnExample) {
  EXPECT_EQ(accept_token("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebSocket, ReadsMaskedFramesOfEveryLengthForm) {
  // Sizes on each side of 125/126 and 65535/65536 exercise all three length forms.
  for (std::size_t n : {0u, 5u, 125u, 126u, 65535u, 65536u, 200000u}) {
    const std::string payload(n, 'x');
    // The trailing "next" must be left unconsumed, which the check on `consumed` confirms.
    const std::string bytes = client_frame(Opcode::Text, payload) + "next";
    auto parsed = parse_client_frame(bytes, 1 << 20);
    ASSERT_TRUE(parsed.has_value()) << n;
    ASSERT_TRUE(parsed->has_value()) << n;
    EXPECT_EQ((*parsed)->frame.payload, payload);
    EXPECT_EQ((*parsed)->consumed, bytes.size() - 4);
    // Every shorter prefix is a frame still arriving.
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, bytes.size() - 5}) {
      auto partial = parse_client_frame(std::string_view(bytes).substr(0, cut), 1 << 20);
      ASSERT_TRUE(partial.has_value());
      EXPECT_FALSE(partial->has_value()) << n << " cut at " << cut;
    }
  }
}

TEST(WebSocket, KeepsTheFinBitAndTheOpcode) {
  auto parsed = parse_client_frame(client_frame(Opcode::Text, "ab", false), 100);
  ASSERT_TRUE(parsed && *parsed);
  EXPECT_FALSE((*parsed)->frame.fin);
  auto ping = parse_client_frame(client_frame(Opcode::Ping, "p"), 100);
  ASSERT_TRUE(ping && *ping);
  EXPECT_EQ((*ping)->frame.opcode, Opcode::Ping);
}

TEST(WebSocket, RefusesFramesThatBreakTheProtocol) {
  std::string unmasked = server_frame(Opcode::Text, "hi");
  std::string reserved = client_frame(Opcode::Text, "hi");
  reserved[0] = static_cast<char>(reserved[0] | 0x40);
  std::string opcode = client_frame(Opcode::Text, "hi");
  // 0x83 sets FIN with opcode 3, which is not a known opcode.
  opcode[0] = static_cast<char>(0x83);
  std::string long_form = client_frame(Opcode::Text, std::string(126, 'x'));
  long_form[2] = 0;  // 126 bytes announced as 0x007E would be fine; 0x0000 is not shortest
  long_form[3] = 5;
  const struct {
    const char* name;
    std::string bytes;
    std::size_t max;
  } cases[] = {
      {"unmasked", unmasked, 100},
      {"reserved bit", reserved, 100},
      {"unknown opcode", opcode, 100},
      {"length not shortest", long_form, 1000},
      {"fragmented control", client_frame(Opcode::Ping, "p", false), 100},
      {"long control", client_frame(Opcode::Close, std::string(126, 'c')), 1000},
      {"too large", client_frame(Opcode::Text, std::string(101, 'x')), 100},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(parse_client_frame(c.bytes, c.max).has_value()) << c.name;
  }
}

TEST(WebSocket, WritesUnmaskedServerFrames) {
  // 0x81 is FIN with the text opcode, and 0x02 is an unmasked length of 2.
  EXPECT_EQ(server_frame(Opcode::Text, "hi"), std::string("\x81\x02hi", 4));
  const std::string big = server_frame(Opcode::Text, std::string(70000, 'y'));
  // 70000 exceeds 65535, so the eight-byte form is used, and the header is 2 + 8 = 10 bytes.
  EXPECT_EQ(static_cast<unsigned char>(big[1]), 127);
  EXPECT_EQ(big.size(), 70000u + 10);
}

}  // namespace
}  // namespace browser_host::websocket
