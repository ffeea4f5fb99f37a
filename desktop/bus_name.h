// Waits until a name on the session bus has no owner: a restarted program waits so for
// the program it replaces to have left the bus, or GTK would hand the new one's start to
// the old one as a second launch. Without a session bus there is nothing to wait for.
#pragma once

#include <chrono>
#include <string_view>

namespace quandrel_lib {

// True once `name` has no owner; false when it still has one after `timeout`.
bool wait_until_unowned(std::string_view name, std::chrono::milliseconds timeout);

}  // namespace quandrel_lib
