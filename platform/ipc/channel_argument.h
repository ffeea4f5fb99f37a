// A channel as a command argument: the page's Channel travels as the JSON string
// "__CHANNEL__:<id>" (<id> a decimal number the page chose, bridge_script.h), and the
// command opens its sending end on the page that sent the request.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ipc/request.h"

namespace platform::ipc {

// The id in "__CHANNEL__:<id>" (digits only, within 64 bits); nothing for any other text.
std::optional<std::uint64_t> channel_id(std::string_view text);

// The sending end that `text` (the argument's string value) names on `page`, or the
// reason it names none: "invalid value: string \"<text>\", expected a channel" or
// "the page has no channel <id>".
std::expected<std::unique_ptr<Channel>, std::string> open_channel(Page& page,
                                                                  std::string_view text);

}  // namespace platform::ipc
