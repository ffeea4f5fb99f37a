// The application's one window: a GTK window of the configuration holding the web view
// that shows the embedded page.
//
// The view has a web context of its own with an ephemeral website-data manager (the page
// keeps nothing between starts: no cookies, storage or cache on disk), the asset scheme
// as the page's origin (asset_scheme.h), the IPC bridge (script_bridge.h) and the page
// guard (page_guard.h), with the page's questions in dialogs of the window
// (page_questions.h); developer tools and touchpad history gestures are off. The
// window opens at the configured size, cannot be made smaller than its minimum and carries
// the configured icon.
//
// Thread safety: main thread; build it after GTK has started (the GtkApplication's
// startup).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "platform/assets/asset_table.h"
#include "platform/host/configuration.h"
#include "platform/host/script_bridge.h"
#include "platform/ipc/router.h"

namespace platform::host {

class WebWindow {
 public:
  // A window of `app` (not yet shown) serving `assets`, which must outlive it, and
  // routing the page's requests to `router`; `key` is the run's invoke key.
  WebWindow(GtkApplication* app, const WindowConfiguration& window,
            const platform::assets::Table& assets, platform::ipc::Router& router, std::string key);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  // Loads the start page (a fresh page load: earlier loads' channels go quiet).
  void load_start_page();
  // Shows the window and brings it to the front.
  void present();

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

 private:
  GtkWindow* window_;
  WebKitWebView* view_;
  std::unique_ptr<ScriptBridge> bridge_;
};

}  // namespace platform::host
