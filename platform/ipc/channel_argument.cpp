#include "platform/ipc/channel_argument.h"

#include <charconv>

#include "platform/json/json.h"

namespace platform::ipc {

std::optional<std::uint64_t> channel_id(std::string_view text) {
  constexpr std::string_view prefix = "__CHANNEL__:";
  if (!text.starts_with(prefix)) return std::nullopt;
  std::string_view digits = text.substr(prefix.size());
  if (digits.empty() || digits.front() == '+') return std::nullopt;
  std::uint64_t id = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return id;
}

std::expected<std::unique_ptr<Channel>, std::string> open_channel(Page& page,
                                                                  std::string_view text) {
  auto id = channel_id(text);
  if (!id) {
    return std::unexpected("invalid value: string " + platform::json::to_text(std::string(text)) +
                           ", expected a channel");
  }
  auto channel = page.channel(*id);
  if (!channel) return std::unexpected("the page has no channel " + std::to_string(*id));
  return std::move(*channel);
}

}  // namespace platform::ipc
