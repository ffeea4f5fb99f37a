// The per-run invoke key: drawn once when the host starts, handed to the bridge in the
// top frame only (bridge_script.h), and presented by every request. A request without it
// (from a subframe, or from anything that did not get the bridge) is refused before it is
// read any further. The key is never logged, shown or stored.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace platform::ipc {

// 32 bytes from getrandom(2), as 64 lower-case hex digits; the system's error text when
// the kernel has no random bytes to give.
std::expected<std::string, std::string> new_invoke_key();

// Whether `presented` is `key`, in time that does not depend on where they differ.
bool is_invoke_key(std::string_view key, std::string_view presented);

}  // namespace platform::ipc
