/*
 * Parses a channel argument in two steps: it checks the exact prefix, then requires from_chars to
 * consume every remaining character as an unsigned decimal number.
 */
#include "platform/ipc/channel_argument.h"

#include <charconv>

namespace platform::ipc {

std::optional<std::uint64_t> channel_id(std::string_view text) {
  constexpr std::string_view prefix = "__CHANNEL__:";
  if (!text.starts_with(prefix)) return std::nullopt;
  std::string_view digits = text.substr(prefix.size());
  std::uint64_t id = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // Empty digits, overflow past 64 bits, a sign or any trailing text each yield nothing.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return id;
}

}  // namespace platform::ipc
