// The page's origin: a custom URI scheme, registered as secure and CORS-enabled, that
// serves the embedded assets. Every response carries its Content-Type and the page's
// content-security policy (platform/assets/content_security_policy.h) as headers; a path
// that is not in the table is answered with a not-found error, and nothing is ever read
// from the file system or the network.
//
// Thread safety: main thread (WebKit calls the handler there).
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "platform/assets/asset_table.h"

namespace platform::host {

inline constexpr std::string_view page_scheme = "quandrel";
inline constexpr std::string_view page_origin = "quandrel://localhost";
inline constexpr std::string_view start_page = "quandrel://localhost/index.html";

// Registers the scheme on `context`, serving `assets` (which must outlive the context).
void register_asset_scheme(WebKitWebContext* context, const platform::assets::Table& assets);

}  // namespace platform::host
