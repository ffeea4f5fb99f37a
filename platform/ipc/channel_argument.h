// A channel as a command argument: the page's Channel travels as the JSON string
// "__CHANNEL__:<id>" (<id> a decimal number the page chose, bridge_script.h). Whoever
// reads a channel argument (the command handler, a host facility) reads the form here
// and opens the sending end with the request's Page::channel.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::ipc {

// The id in "__CHANNEL__:<id>" (decimal digits only, within 64 bits); nothing for any
// other text.
std::optional<std::uint64_t> channel_id(std::string_view text);

}  // namespace platform::ipc
