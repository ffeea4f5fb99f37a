/*
 * Routes each request by its command text. A "plugin:<name>|<operation>" command passes the grant
 * table, then the plug-in lookup, then the plug-in itself; any other command goes to the command
 * handler. Each refusal is a JSON string naming what was refused, and route turns an exception
 * into an "internal error" rejection.
 */
#include "platform/ipc/router.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <utility>

#include "platform/json/json.h"

namespace platform::ipc {
namespace {

constexpr std::pair<std::string_view, std::string_view> grants[] = {
    {"app", "version"},      {"process", "restart"}, {"updater", "check"},
    {"updater", "download"}, {"updater", "install"}, {"updater", "download_and_install"},
};

bool granted(std::string_view plugin, std::string_view operation) {
  return std::find(std::begin(grants), std::end(grants), std::pair{plugin, operation}) !=
         std::end(grants);
}

constexpr std::string_view plugin_prefix = "plugin:";

}  // namespace

std::string json_string(std::string_view text) {
  return platform::json::to_text(std::string(text));
}

void Router::add_plugin(std::string name, std::shared_ptr<Plugin> plugin) {
  plugins_[std::move(name)] = std::move(plugin);
}

void Router::route(Request request) {
  try {
    dispatch(request);
  } catch (const std::exception& e) {
    // A handler that moved the Reply out before throwing leaves it empty, and then nothing is
    // answered here.
    if (request.reply)
      request.reply->reject(json_string(std::string("internal error: ") + e.what()));
  } catch (...) {
    if (request.reply) request.reply->reject(json_string("internal error: unknown exception"));
  }
}

void Router::dispatch(Request& request) {
  std::string_view command = request.command;
  std::size_t bar = command.find('|');
  // Example: in "plugin:updater|install" the bar sits at index 14, giving name "updater" and
  // operation "install"; "plugin:app" has no bar and goes to the handler.
  if (command.starts_with(plugin_prefix) && bar != std::string_view::npos) {
    std::string_view name = command.substr(plugin_prefix.size(), bar - plugin_prefix.size());
    std::string_view operation = command.substr(bar + 1);
    const std::string what = std::string(name) + "|" + std::string(operation);
    // The grant is checked before the lookup, so "process|exit" is refused as not allowed even
    // when no process plug-in is registered.
    if (!granted(name, operation)) {
      request.reply->reject(json_string("plug-in operation " + what + " is not allowed"));
      return;
    }
    auto plugin = plugins_.find(name);
    if (plugin == plugins_.end()) {
      request.reply->reject(json_string("plug-in " + std::string(name) + " is not registered"));
      return;
    }
    if (!plugin->second->handle(operation, request)) {
      request.reply->reject(json_string("plug-in operation " + what + " not found"));
    }
    return;
  }
  if (!commands_(request)) {
    request.reply->reject(json_string("command " + request.command + " not found"));
  }
}

}  // namespace platform::ipc
