/*
 * Builds the page's policy header once, from the configured text with the bridge script's hash
 * added to script-src.
 */
#include "platform/assets/content_security_policy.h"

#include "platform/ipc/bridge_script.h"

namespace platform::assets {

const std::string& page_policy() {
  static const std::string policy = [] {
    std::string text(configured_policy);
    constexpr std::string_view script_src = "script-src 'self'";
    // Inserted right after 'self', with a space before it, leaving the rest of the text unchanged.
    text.insert(text.find(script_src) + script_src.size(),
                " " + std::string(platform::ipc::bridge_script_hash()));
    return text;
  }();
  return policy;
}

}  // namespace platform::assets
