// The text form of a channel argument.
#include "platform/ipc/channel_argument.h"

#include <gtest/gtest.h>

namespace platform::ipc {
namespace {

// The largest 64-bit value is accepted and one more is not. Empty digits, signs, spaces on either
// side, a lower-case prefix, a fraction, hex notation and a bare name are all refused.
TEST(ChannelArgument, OnlyTheExactFormNamesAChannel) {
  EXPECT_EQ(channel_id("__CHANNEL__:0"), 0u);
  EXPECT_EQ(channel_id("__CHANNEL__:42"), 42u);
  EXPECT_EQ(channel_id("__CHANNEL__:18446744073709551615"), UINT64_MAX);
  for (const char* text : {"", "__CHANNEL__:", "__CHANNEL__:18446744073709551616", "__CHANNEL__:-1",
                           "__CHANNEL__:+1", "__CHANNEL__:1 ", " __CHANNEL__:1", "__channel__:1",
                           "__CHANNEL__:1.0", "__CHANNEL__:0x1", "progress"}) {
    EXPECT_EQ(channel_id(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace platform::ipc
