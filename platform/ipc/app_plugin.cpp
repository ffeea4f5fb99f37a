/*
 * Answers the page's "version" operation with application_version as a JSON string and declines
 * every other operation.
 */
#include "platform/ipc/app_plugin.h"

#include "platform/ipc/router.h"

namespace platform::ipc {

bool AppPlugin::handle(std::string_view operation, Request& request) {
  if (operation != "version") return false;
  request.reply->resolve(json_string(application_version));
  return true;
}

}  // namespace platform::ipc
