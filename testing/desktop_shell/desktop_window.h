// The program's interface in the one real window of a test program under Xvfb, its
// commands going to the real command handler on a fresh data folder, as the program wires
// them, with a fake Theta Terminal on 127.0.0.1 serving the market of the end-to-end runs
// (testing/ui_fixtures/seed.h) as the terminal. Every test of the program shares the window and the
// handler (one window, one web process per program); each leaves the page on the Strategies tab.
//
// Header-only, for the test programs of this folder. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <string>

#include "app/app_state.h"
#include "app/commands/handler.h"
#include "embedded/interface_assets.h"
#include "platform/host/test_window.h"
#include "testing/browser_host/save_dialog_stub.h"
#include "testing/fake_terminal.h"
#include "testing/temp_dir.h"
#include "testing/ui_fixtures/seed.h"

namespace desktop_shell {

class DesktopWindow {
 public:
  // Opened on first use with the shell loaded, and kept for the life of the process, as
  // the program keeps its handler: a task may outlive a test.
  static DesktopWindow& get() {
    static DesktopWindow* window = new DesktopWindow();
    return *window;
  }

  platform::host::testing::TestWindow& window() { return t_; }
  const std::filesystem::path& data_folder() const { return data_.path(); }
  testing_support::FakeTerminal& terminal() { return terminal_; }

  // Runs `body` in the page (see TestWindow::js) and answers its JSON text, or "error: "
  // and the failure.
  std::string js(const std::string& body) {
    auto r = t_.js(body);
    return r ? *r : "error: " + r.error();
  }

  // Writes the window as it is now to <build folder>/<name>.png; answers whether it could.
  bool screenshot(const std::string& name) {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(t_.window().window()));
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                 gdk_window_get_height(window));
    if (shot == nullptr) return false;
    const auto path = std::filesystem::path(QUANDREL_BINARY_DIR) / (name + ".png");
    const bool saved = gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
    return saved;
  }

 private:
  DesktopWindow()
      : state_(data_.path()),
        handler_(state_, dialog_, {.terminal_base_url = with_market(terminal_).base_url()}),
        t_(platform::host::testing::TestWindow::get(embedded::interface_assets())) {
    t_.commands = [this](platform::ipc::Request& r) { return handler_.handle(r); };
    t_.reload();  // the shell's start-up calls now reach the handler
  }

  static testing_support::FakeTerminal& with_market(testing_support::FakeTerminal& terminal) {
    ui_fixtures::set_market(terminal);
    return terminal;
  }

  testing_support::FakeTerminal terminal_;
  testing_support::TempDir data_;
  quandrel_lib::AppState state_;
  browser_host::SaveDialogStub dialog_;
  quandrel_lib::Handler handler_;
  platform::host::testing::TestWindow& t_;
};

}  // namespace desktop_shell
