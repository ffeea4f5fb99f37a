// The content-security policy under which the page runs, sent with every page response.
//
// The policy as the application's configuration states it, directive by directive, the
// directives joined with "; ":
//   default-src 'self'
//   script-src  'self'
//   style-src   'self' 'unsafe-inline'
//   img-src     'self' data:
//   font-src    'self'
//   connect-src ipc: http://ipc.localhost
// so the page loads scripts, styles, fonts and images only from its embedded assets
// (images also as data: URLs, inline style attributes allowed) and reaches nothing on the
// network itself: every outside call goes through the back end's commands. The header
// adds to script-src the hash of the IPC bridge script, fixed when the program is built
// (platform/ipc/bridge_script.h), and nothing else.
#pragma once

#include <string>
#include <string_view>

namespace platform::assets {

// The configuration's policy text, as stored.
inline constexpr std::string_view configured_policy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; font-src 'self'; connect-src ipc: http://ipc.localhost";

// The Content-Security-Policy header of every page response.
const std::string& page_policy();

}  // namespace platform::assets
