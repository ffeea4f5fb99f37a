// The proxy settings of the GNOME desktop (what its network settings write, and what the
// web view follows), read through GSettings: the schema org.gnome.system.proxy with its
// keys "mode", "autoconfig-url" and "ignore-hosts", and the schemas
// org.gnome.system.proxy.http, .https and .socks, each with "host" and "port".
//
// The values are read as they stand, with no rule of our own applied (manual_proxy.h
// applies them to a request as GNOME does). A machine without the schema has no settings. GSettings
// ends the process on an unknown schema, a missing key or a value of another type; here
// each schema is looked up first and each key's type checked before it is read, so a
// missing or different schema only leaves its values out (their defaults below). Without a
// session (no D-Bus session bus) GSettings still reads the user's stored values, or the
// schema's defaults where there are none.
//
// Thread safety: read_gnome_proxy may be called from any thread, from many at once; each
// call reads the settings anew and keeps nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::proxy_settings {

// The value of "mode".
enum class ProxyMode : std::uint8_t {
  None,    // "none": no proxy
  Manual,  // "manual": the hosts of the child schemas
  Auto,    // "auto": the configuration script at "autoconfig-url", or automatic discovery
};

// The schema's name of a mode: "none", "manual" or "auto".
std::string_view mode_name(ProxyMode mode);

// The mode a name stands for; nothing for another text.
std::optional<ProxyMode> mode_named(std::string_view name);

// One child schema's "host" and "port", as stored (GNOME's range for the port is 0 to
// 65535; an empty host means no proxy of that kind).
struct ProxyHost {
  std::string host = {};
  std::int32_t port = 0;

  friend bool operator==(const ProxyHost&, const ProxyHost&) = default;
};

struct GnomeProxy {
  ProxyMode mode = ProxyMode::None;            // None also for a text that names no mode
  std::string autoconfig_url = {};             // "autoconfig-url"
  std::vector<std::string> ignore_hosts = {};  // "ignore-hosts", in their order
  ProxyHost http = {};                         // org.gnome.system.proxy.http
  ProxyHost https = {};                        // org.gnome.system.proxy.https
  ProxyHost socks = {};                        // org.gnome.system.proxy.socks

  friend bool operator==(const GnomeProxy&, const GnomeProxy&) = default;
};

// The settings now; nothing when the schema org.gnome.system.proxy is not installed.
// A child schema that is missing leaves its host empty.
std::optional<GnomeProxy> read_gnome_proxy();

}  // namespace platform::proxy_settings
