// The "app" host facility: the running application's information. The page may ask
// only for its version ("plugin:app|version"), which answers application_version as a
// JSON string.
#pragma once

#include <string_view>

#include "platform/ipc/plugin.h"

namespace platform::ipc {

// The application's version (semantic version), as the Settings screen shows it and the
// updater compares offers against.
inline constexpr std::string_view application_version = "1.0.6";

class AppPlugin final : public Plugin {
 public:
  bool handle(std::string_view operation, Request& request) override;
};

}  // namespace platform::ipc
