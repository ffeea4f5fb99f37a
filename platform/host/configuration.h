// The application's configuration record, fixed when the program is built: its identity
// and its one window. The desktop program builds its window from it; the window tests
// check the window against it.
//
// Window flags not listed here stay at GTK's defaults, which are the configuration's:
// resizable, decorated (the standard title bar), closable, visible and focused when
// shown, not fullscreen, not maximized, not kept above or below others, shown in the
// task bar, placed by the system (not centred). The window follows the system's
// appearance; the page sets its own dark colour scheme.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/host/window_icon.h"

namespace platform::host {

struct WindowConfiguration {
  std::string_view title;
  int width;
  int height;
  int min_width;
  int min_height;
  // The window's icon: 32 by 32 straight RGBA pixels, row by row from the top.
  std::span<const std::uint8_t, kWindowIconBytes> icon_rgba;
};

struct ApplicationConfiguration {
  std::string_view product_name;
  // The reverse-domain identifier: the GtkApplication id (one instance per user
  // session) and the name of the per-user data directory.
  std::string_view identifier;
  WindowConfiguration window;
};

inline constexpr ApplicationConfiguration quandrel_configuration{
    .product_name = "Quandrel",
    .identifier = "org.quandrel.Quandrel",
    .window = {.title = "Quandrel",
               .width = 1280,
               .height = 800,
               .min_width = 960,
               .min_height = 600,
               .icon_rgba = window_icon_rgba},
};

}  // namespace platform::host
