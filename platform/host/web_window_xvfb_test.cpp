// The real window under Xvfb: its size, the page from the asset scheme under the
// content-security policy, and the guard that keeps the page where it is.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/assets/content_security_policy.h"
#include "platform/host/asset_scheme.h"
#include "platform/host/test_window.h"
#include "platform/host/web_window.h"
#include "platform/json/json.h"
#include "testing/http_server.h"
#include "testing/temp_dir.h"

// Last: Xlib's macros (Status, None, ...) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace platform::host {
namespace {

using testing::TestWindow;

std::string js(const std::string& body) {
  auto r = TestWindow::get().js(body);
  return r ? *r : "error: " + r.error();
}

// First, while the window has the size it opened at: after the shrink and regrow of the
// next case, WebKit without compositing (as under Xvfb) once left the regrown strip
// unpainted for the whole wait, a fault of the test's display, not of the page.
TEST(WebWindow, ThePageComesFromTheAssetSchemeWithThePolicyHeader) {
  TestWindow& t = TestWindow::get();
  EXPECT_STREQ(webkit_web_view_get_uri(t.view()), "quandrel://localhost/index.html");
  WebKitURIResponse* response =
      webkit_web_resource_get_response(webkit_web_view_get_main_resource(t.view()));
  EXPECT_STREQ(webkit_uri_response_get_mime_type(response), "text/html");

  // WebKit keeps no HTTP headers of a custom scheme's resources for the API, and the
  // policy lets the page fetch nothing, not even its own files: the page's inline script,
  // refused, names the policy in force.
  EXPECT_EQ(js("return window.policy"), platform::json::to_text(platform::assets::page_policy()));
  EXPECT_EQ(js("return document.getElementById('bridge').textContent"),
            "\"The bridge is present.\"");

  // A screenshot of the window as a user sees it, for a person to look at: taken once
  // the page fills the window (its background in both far corners).
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(t.window().window()));
  GdkPixbuf* shot = nullptr;
  auto corner = [&](int x, int y) {
    const guchar* p = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) +
                      x * gdk_pixbuf_get_n_channels(shot);
    return (p[0] << 16) | (p[1] << 8) | p[2];
  };
  EXPECT_TRUE(t.wait_until(
      [&] {
        if (shot) g_object_unref(shot);
        shot = gdk_pixbuf_get_from_window(gdk, 0, 0, 1280, 800);
        return shot && corner(2, 2) == 0x101318 && corner(1277, 797) == 0x101318;
      },
      std::chrono::seconds(30)))
      << "the page does not fill the window: corners " << std::hex << corner(2, 2) << " and "
      << corner(1277, 797);
  ASSERT_NE(shot, nullptr);
  EXPECT_TRUE(gdk_pixbuf_save(shot, "host_window.png", "png", nullptr, nullptr));
  g_object_unref(shot);
}

TEST(WebWindow, OpensAtItsSizeAndWillNotShrinkBelowItsMinimum) {
  TestWindow& t = TestWindow::get();
  EXPECT_EQ(js("return [innerWidth, innerHeight]"), "[1280,800]");
  GtkWindow* window = t.window().window();
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 800);
  EXPECT_STREQ(gtk_window_get_title(window), "Quandrel");

  // The minimum reaches the window manager as the X11 size hints...
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(GDK_WINDOW_XDISPLAY(gdk), GDK_WINDOW_XID(gdk), &hints, &supplied));
  EXPECT_TRUE(hints.flags & PMinSize);
  EXPECT_EQ(hints.min_width, 960);
  EXPECT_EQ(hints.min_height, 600);

  // ...and GTK itself will not go below it.
  gtk_window_resize(window, 400, 300);
  t.settle(std::chrono::milliseconds(300));
  gtk_window_get_size(window, &width, &height);
  EXPECT_EQ(width, 960);
  EXPECT_EQ(height, 600);
  gtk_window_resize(window, 1280, 800);
  EXPECT_TRUE(t.wait_until([&] { return js("return [innerWidth, innerHeight]") == "[1280,800]"; },
                           std::chrono::seconds(5)));
}

TEST(WebWindow, CarriesTheIconToTheWindowManager) {
  TestWindow& t = TestWindow::get();
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(t.window().window()));
  Display* display = GDK_WINDOW_XDISPLAY(gdk);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(
      XGetWindowProperty(display, GDK_WINDOW_XID(gdk), XInternAtom(display, "_NET_WM_ICON", False),
                         0, 1 << 20, False, XA_CARDINAL, &type, &format, &count, &after, &data),
      Success);
  ASSERT_NE(data, nullptr);
  // Width, height, then ARGB pixels row by row, each in a long; the first image is ours.
  const auto* values = reinterpret_cast<const unsigned long*>(data);
  ASSERT_GE(count, 2u + 32 * 32);
  EXPECT_EQ(values[0], 32u);
  EXPECT_EQ(values[1], 32u);
  auto pixel = [&](int x, int y) { return values[2 + y * 32 + x] & 0xffffffffu; };
  EXPECT_EQ(pixel(0, 0) >> 24, 0u);       // the transparent surround
  EXPECT_EQ(pixel(23, 8), 0xffd4a017u);   // the gold square
  EXPECT_EQ(pixel(23, 16), 0xff8a6d3bu);  // the dim gold one below it
  XFree(data);
}

// Loads `path` as a script of the page: "loaded" or "failed".
std::string load_script(const std::string& path) {
  return js(
      "return await new Promise(done => {"
      "  const s = document.createElement('script');"
      "  s.onload = () => done('loaded'); s.onerror = () => done('failed');"
      "  s.src = '" +
      path + "'; document.head.appendChild(s); })");
}

TEST(WebWindow, AnUnknownAssetPathIsNotFound) {
  EXPECT_EQ(load_script("/assets/probe.js"), "\"loaded\"");
  EXPECT_EQ(load_script("/missing.js"), "\"failed\"");
  EXPECT_EQ(load_script("/assets/../missing.js"), "\"failed\"");
  EXPECT_EQ(load_script("quandrel://elsewhere/assets/probe.js"), "\"failed\"");
}

TEST(WebWindow, ThePolicyRefusesInlineAndForeignScriptsAndTheNetwork) {
  testing_support::HttpServer server;
  server.respond([](const testing_support::RecordedRequest&) {
    return testing_support::ScriptedAnswer{.body = "window.foreignScriptRan = true;"};
  });
  const std::string url = server.url("/x.js");
  EXPECT_EQ(js("return window.inlineScriptRan === undefined"), "true");
  EXPECT_EQ(js("return window.violations.some(v => v.startsWith('script-src'))"), "true");
  EXPECT_EQ(load_script(url), "\"failed\"");
  EXPECT_EQ(js("return await new Promise(done => {"
               "  const l = document.createElement('link'); l.rel = 'stylesheet';"
               "  l.onload = () => done('loaded'); l.onerror = () => done('refused');"
               "  l.href = '" +
               server.url("/x.css") + "'; document.head.appendChild(l); })"),
            "\"refused\"");
  EXPECT_EQ(js("return await fetch('" + url + "').then(() => 'fetched', e => e.name)"),
            "\"TypeError\"");
  EXPECT_EQ(js("return window.violations.some(v => v.startsWith('connect-src " + url + "'))"),
            "true");
  EXPECT_EQ(
      js("return await new Promise(done => {"
         "  const x = new XMLHttpRequest(); x.open('GET', '" +
         url +
         "');"
         "  x.onload = () => done('loaded'); x.onerror = () => done('refused'); x.send(); })"),
      "\"refused\"");
  EXPECT_EQ(js("return window.foreignScriptRan === undefined"), "true");
  EXPECT_EQ(server.requests().size(), 0u);
}

// What the page is (its load marker and address) before and after `act`.
void expect_page_stays(const std::string& what, const std::function<void()>& act) {
  TestWindow& t = TestWindow::get();
  std::string before = js("return window.pageLoad");
  act();
  t.settle(std::chrono::milliseconds(400));
  EXPECT_EQ(js("return window.pageLoad"), before) << what;
  EXPECT_STREQ(webkit_web_view_get_uri(t.view()), "quandrel://localhost/index.html") << what;
}

TEST(WebWindow, NoScriptNavigatesOffThePageReloadsItOrOpensAWindow) {
  testing_support::HttpServer server;
  const std::pair<const char*, std::string> attempts[] = {
      {"a file URL, as a dropped file opens", "location.href = 'file:///etc/hostname'"},
      {"a link off the origin", "location.href = '" + server.url("/") + "'"},
      {"a reload", "location.reload()"},
      {"history", "history.pushState({}, '', '/index.html#a'); history.back()"},
      {"a new window", "window.open('/index.html')"},
      {"a new window off the origin", "window.open('" + server.url("/") + "')"},
  };
  for (const auto& [what, script] : attempts) {
    expect_page_stays(what, [&] { js(script + "; return 0"); });
  }
  EXPECT_EQ(server.requests().size(), 0u);
}

// Input through the X server's test extension, as a user's keyboard and mouse give it
// (GDK's own test events are synthetic, and WebKit does not act on those).
Display* x_display() {
  return GDK_WINDOW_XDISPLAY(gtk_widget_get_window(GTK_WIDGET(TestWindow::get().view())));
}

// Presses `key` while holding the modifier keys `held` (X key symbols).
void press(KeySym key, std::vector<KeySym> held = {}) {
  Display* d = x_display();
  for (KeySym m : held) XTestFakeKeyEvent(d, XKeysymToKeycode(d, m), True, 0);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, key), True, 0);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, key), False, 0);
  for (auto m = held.rbegin(); m != held.rend(); ++m) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, *m), False, 0);
  }
  XFlush(d);
}

// Clicks `button` at (x, y) of the page.
void click(unsigned button, int x = 100, int y = 40) {
  Display* d = x_display();
  int ox = 0, oy = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(TestWindow::get().view())), &ox, &oy);
  XTestFakeMotionEvent(d, -1, ox + x, oy + y, 0);
  XTestFakeButtonEvent(d, button, True, 0);
  XTestFakeButtonEvent(d, button, False, 0);
  XFlush(d);
}

TEST(WebWindow, HistoryAndReloadKeysAndButtonsLeaveThePage) {
  const std::pair<const char*, std::function<void()>> inputs[] = {
      {"F5", [] { press(XK_F5); }},
      {"Ctrl+R", [] { press(XK_r, {XK_Control_L}); }},
      {"Ctrl+Shift+R",
       [] {
         press(XK_r, {XK_Control_L, XK_Shift_L});
       }},
      {"Ctrl+F5", [] { press(XK_F5, {XK_Control_L}); }},
      {"Alt+Left", [] { press(XK_Left, {XK_Alt_L}); }},
      {"Alt+Right", [] { press(XK_Right, {XK_Alt_L}); }},
      {"Alt+Home", [] { press(XK_Home, {XK_Alt_L}); }},
      {"BackSpace", [] { press(XK_BackSpace); }},
      {"the back button", [] { click(8); }},
      {"the forward button", [] { click(9); }},
  };
  // Something to go back to, were history keys honoured.
  js("history.pushState({}, '', '/index.html'); return 0");
  js("window.keys = 0; document.addEventListener('keydown', e => {"
     "  if (!['Control', 'Shift', 'Alt'].includes(e.key)) ++keys; }); return 0");
  for (const auto& [what, input] : inputs) expect_page_stays(what, input);
  EXPECT_EQ(js("return keys"), "8");  // the keys did reach the page
}

// Drags a file from a window beside the page and drops it on the page, with the mouse,
// as a user drops one from a file manager.
bool drop_file(const std::string& uri) {
  TestWindow& t = TestWindow::get();
  GtkWidget* source = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* label = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(label), gtk_label_new("trades.csv"));
  gtk_container_add(GTK_CONTAINER(source), label);
  gtk_window_set_default_size(GTK_WINDOW(source), 200, 100);
  gtk_window_move(GTK_WINDOW(source), 1500, 100);
  GtkTargetEntry uris{const_cast<char*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(label, GDK_BUTTON1_MASK, &uris, 1,
                      GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
  auto give = +[](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer uri) {
    const char* list[] = {static_cast<const char*>(uri), nullptr};
    gtk_selection_data_set_uris(data, const_cast<char**>(list));
  };
  g_signal_connect(label, "drag-data-get", G_CALLBACK(give), const_cast<char*>(uri.c_str()));
  // Whether the drop was taken: the drag ended without failing.
  bool taken = false;
  auto failed = +[](GtkWidget*, GdkDragContext*, GtkDragResult, gpointer taken) -> gboolean {
    *static_cast<bool*>(taken) = false;
    return TRUE;  // no animation of the file flying back
  };
  auto ended = +[](GtkWidget*, GdkDragContext* c, gpointer taken) {
    if (gdk_drag_context_get_selected_action(c) != 0) *static_cast<bool*>(taken) = true;
  };
  g_signal_connect(label, "drag-end", G_CALLBACK(ended), &taken);
  g_signal_connect(label, "drag-failed", G_CALLBACK(failed), &taken);
  gtk_widget_show_all(source);
  t.settle(std::chrono::milliseconds(300));

  Display* d = x_display();
  auto move = [&](int x, int y) {
    XTestFakeMotionEvent(d, -1, x, y, 0);
    XFlush(d);
    t.settle(std::chrono::milliseconds(20));
  };
  move(1600, 150);
  XTestFakeButtonEvent(d, 1, True, 0);
  XFlush(d);
  t.settle(std::chrono::milliseconds(50));
  for (int step = 1; step <= 30; ++step) move(1600 - step * 35, 150 + step * 8);
  t.settle(std::chrono::milliseconds(100));
  XTestFakeButtonEvent(d, 1, False, 0);
  XFlush(d);
  t.settle(std::chrono::milliseconds(500));
  gtk_widget_destroy(source);
  return taken;
}

// (This WebKit does not open a dropped file by itself; should one, the guard refuses the
// file: navigation, as the script case above shows.)
TEST(WebWindow, ADroppedFileDoesNotNavigateThePage) {
  js("window.drops = new Set(); for (const k of ['dragover', 'drop'])"
     "  document.addEventListener(k, () => drops.add(k)); return 0");
  testing_support::TempDir dir;
  std::ofstream(dir.path() / "trades.csv") << "a,b\n";
  const std::string uri = "file://" + (dir.path() / "trades.csv").string();
  bool taken = false;
  expect_page_stays("a dropped file", [&] { taken = drop_file(uri); });
  // The file really went over the page and was let go there.
  EXPECT_EQ(js("return [...drops]"), "[\"dragover\"]");
  EXPECT_TRUE(taken);
}

TEST(WebWindow, TheContextMenuOffersOnlyEditingItems) {
  TestWindow& t = TestWindow::get();
  std::vector<int> shown;
  int menus = 0;
  auto record = +[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                    gpointer data) -> gboolean {
    auto* seen = static_cast<std::pair<std::vector<int>*, int*>*>(data);
    ++*seen->second;
    for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
      seen->first->push_back(
          webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(l->data)));
    }
    return TRUE;  // never pop it up: the test only looks at it
  };
  std::pair<std::vector<int>*, int*> seen{&shown, &menus};
  gulong id = g_signal_connect(t.view(), "context-menu", G_CALLBACK(record), &seen);

  // On plain text the default menu is all navigation (Back, Forward, Reload): nothing
  // is left of it, so no menu is shown at all.
  expect_page_stays("a right click on text", [] { click(3); });
  EXPECT_EQ(menus, 0);

  // On a text field the editing items stay.
  js("const i = document.createElement('input'); i.id = 'field';"
     "i.style = 'position:fixed;left:600px;top:300px;width:200px;height:60px';"
     "document.body.appendChild(i); i.focus(); return 0");
  expect_page_stays("a right click on a field", [] { click(3, 650, 320); });
  g_signal_handler_disconnect(t.view(), id);
  js("document.getElementById('field').remove(); return 0");
  EXPECT_EQ(menus, 1);
  EXPECT_FALSE(shown.empty());
  for (int action : shown) {
    EXPECT_TRUE(action == WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION ||  // a separator
                action == WEBKIT_CONTEXT_MENU_ACTION_CUT ||
                action == WEBKIT_CONTEXT_MENU_ACTION_COPY ||
                action == WEBKIT_CONTEXT_MENU_ACTION_PASTE ||
                action == WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT ||
                action == WEBKIT_CONTEXT_MENU_ACTION_DELETE ||
                action == WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL ||
                action == WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS ||
                action == WEBKIT_CONTEXT_MENU_ACTION_UNICODE)
        << "menu action " << action;
  }
}

}  // namespace
}  // namespace platform::host
