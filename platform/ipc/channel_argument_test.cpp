// Channel arguments: the text form and opening the sending end on the request's page.
#include "platform/ipc/channel_argument.h"

#include <gtest/gtest.h>

namespace platform::ipc {
namespace {

TEST(ChannelArgument, OnlyTheExactFormNamesAChannel) {
  EXPECT_EQ(channel_id("__CHANNEL__:0"), 0u);
  EXPECT_EQ(channel_id("__CHANNEL__:42"), 42u);
  EXPECT_EQ(channel_id("__CHANNEL__:18446744073709551615"), UINT64_MAX);
  for (const char* text : {"", "__CHANNEL__:", "__CHANNEL__:18446744073709551616", "__CHANNEL__:-1",
                           "__CHANNEL__:+1", "__CHANNEL__:1 ", " __CHANNEL__:1", "__channel__:1",
                           "__CHANNEL__:1.0", "__CHANNEL__:0x1"}) {
    EXPECT_EQ(channel_id(text), std::nullopt) << text;
  }
}

struct Sent final : Channel {
  void send(std::string) override {}
};

struct OnePage final : Page {
  std::optional<std::unique_ptr<Channel>> channel(std::uint64_t id) override {
    if (id != 3) return std::nullopt;
    return std::make_unique<Sent>();
  }
};

TEST(ChannelArgument, OpeningGivesTheSendingEndOrTheReason) {
  OnePage page;
  EXPECT_TRUE(open_channel(page, "__CHANNEL__:3").has_value());
  EXPECT_EQ(open_channel(page, "__CHANNEL__:4").error(), "the page has no channel 4");
  EXPECT_EQ(open_channel(page, "progress").error(),
            "invalid value: string \"progress\", expected a channel");
}

}  // namespace
}  // namespace platform::ipc
