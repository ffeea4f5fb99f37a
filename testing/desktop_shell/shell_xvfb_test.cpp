// The interface in the real desktop window under Xvfb: the host's own window (WebWindow,
// with its asset scheme, bridge and page guard) showing the program's embedded interface,
// its commands going to the real command handler. The shell opens with its five tabs, the
// page reads the engine's version back through the bridge and shows it on Settings, and a
// screenshot of the window is written for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/app_state.h"
#include "app/commands/handler.h"
#include "embedded/interface_assets.h"
#include "platform/host/test_window.h"
#include "testing/browser_host/save_dialog_stub.h"
#include "testing/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using platform::host::testing::TestWindow;

TEST(DesktopShell, ShowsTheShellAndTheEngineVersionReadThroughTheBridge) {
  // Kept for the life of the process, as the program keeps them: a task may outlive the test.
  static testing_support::TempDir data;
  static quandrel_lib::AppState state(data.path());
  static browser_host::SaveDialogStub dialog;
  static quandrel_lib::Handler handler(state, dialog);

  TestWindow& t = TestWindow::get(embedded::interface_assets());
  t.commands = [&](platform::ipc::Request& r) { return handler.handle(r); };
  t.reload();  // the shell's start-up calls now reach the handler

  auto js = [&](const std::string& body) {
    auto r = t.js(body);
    return r ? *r : "error: " + r.error();
  };
  ASSERT_TRUE(t.wait_until(
      [&] { return js("return [...document.querySelectorAll('.tabs .tab')].map(b => b.textContent).join()") ==
                   "\"Strategies,Backtests,Sweeps,Data,Settings\""; },
      30s));
  EXPECT_EQ(js("return document.querySelector('.tab.active').textContent"), "\"Strategies\"");
  EXPECT_EQ(js("return await window.__QUANDREL__.invoke('engine_version')"), "\"0.1.0\"");

  js("document.querySelectorAll('.tabs .tab')[4].click()");
  EXPECT_TRUE(t.wait_until(
      [&] { return js("return document.querySelector('.section:not([hidden]) .fact-value')?.textContent") ==
                   "\"0.1.0\""; },
      10s));
  js("document.querySelectorAll('.tabs .tab')[0].click()");
  t.settle(300ms);

  GtkWidget* widget = GTK_WIDGET(t.window().window());
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                               gdk_window_get_height(window));
  ASSERT_NE(shot, nullptr);
  const auto path = std::filesystem::path(QUANDREL_BINARY_DIR) / "desktop-shell.png";
  GError* error = nullptr;
  EXPECT_TRUE(gdk_pixbuf_save(shot, path.c_str(), "png", &error, nullptr))
      << (error ? error->message : "");
  g_object_unref(shot);
}

}  // namespace
