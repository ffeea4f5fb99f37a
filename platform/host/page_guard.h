// Keeps the page where it is: nothing but the host loads a page into the view, and the
// user's work in the page (kept nowhere else) is never lost to a navigation.
//   - Navigations are allowed only to the page's own origin (page_origin) and never of
//     the history or reload kinds, so a dropped file (which WebKit would open as a file:
//     URL), a link off the origin, the history keys and buttons, and a reload from any
//     key or script all leave the page as it is. New windows are refused.
//   - A response that the view cannot show (a download) is refused.
//   - The context menu keeps only its editing and clipboard items (no Back, Forward,
//     Reload, Stop, opening or downloading links); an empty menu is not shown.
//
// Thread safety: main thread.
#pragma once

#include <webkit2/webkit2.h>

namespace platform::host {

// Connects the guard to `view` for the view's life.
void guard_page(WebKitWebView* view);

}  // namespace platform::host
