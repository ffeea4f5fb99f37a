/*
 * Builds the application's window. new_view makes a web view with its own ephemeral context that
 * serves the asset table. The constructor puts that view in a GTK window whose size, minimum and
 * icon come from the configuration, attaches the page questions and the script bridge, and then
 * starts loading the start page. The destructor removes the bridge before it destroys the window
 * and the view inside it.
 */
#include "platform/host/web_window.h"

#include "platform/host/asset_scheme.h"
#include "platform/host/page_guard.h"
#include "platform/host/page_questions.h"

namespace platform::host {
namespace {

WebKitWebView* new_view(const platform::assets::Table& assets) {
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  // The context holds its own reference to the data manager, so this one can be dropped; the same
  // goes for content and context below once the view holds them.
  g_object_unref(data);
  register_asset_scheme(context, assets);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_object_unref(context);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  guard_page(view);
  return view;
}

}  // namespace

WebWindow::WebWindow(GtkApplication* app, const WindowConfiguration& window,
                     const platform::assets::Table& assets, platform::ipc::Router& router,
                     std::string key)
    : window_(GTK_WINDOW(gtk_application_window_new(app))), view_(new_view(assets)) {
  // Copied into a std::string so that GTK gets a null-terminated title.
  std::string title(window.title);
  gtk_window_set_title(window_, title.c_str());
  gtk_window_set_default_size(window_, window.width, window.height);
  GdkGeometry minimum{};
  minimum.min_width = window.min_width;
  minimum.min_height = window.min_height;
  // Only the minimum size is hinted, and GTK will not size the window below it.
  gtk_window_set_geometry_hints(window_, nullptr, &minimum, GDK_HINT_MIN_SIZE);
  // The pixbuf borrows the pixels, which are constant data of the program.
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(window.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                             kWindowIconSize, kWindowIconSize, kWindowIconSize * 4,
                                             nullptr, nullptr);
  gtk_window_set_icon(window_, icon);
  g_object_unref(icon);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  ask_page_questions(view_, window.title);
  // The bridge is created before the first load, so the first page load already has it.
  bridge_ = std::make_unique<ScriptBridge>(view_, router, std::move(key));
  load_start_page();
}

WebWindow::~WebWindow() {
  // Reset first, while the view still exists.
  bridge_.reset();
  gtk_widget_destroy(GTK_WIDGET(window_));
}

void WebWindow::load_start_page() {
  webkit_web_view_load_uri(view_, std::string(start_page).c_str());
}

void WebWindow::present() {
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

}  // namespace platform::host
