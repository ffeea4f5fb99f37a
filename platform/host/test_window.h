// Test support: one real window for a whole program (the window tests, the window
// benchmarks), showing the test page (testing/host_page) through the real host pieces,
// and the means to drive it: run a script in the page and wait for its result while the
// main loop keeps running, wait for a condition, reload the page.
//
// The page's commands go to `commands`, which a test sets (the program's real handler in
// the benchmarks, small test commands in the tests); the app facility is registered.
// Runs only under a display (testing/with-xvfb); header-only, for test programs alone.
//
// Thread safety: main thread, except where a member says otherwise.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "embedded/host_test_page.h"
#include "platform/host/application.h"
#include "platform/host/configuration.h"
#include "platform/host/web_window.h"
#include "platform/ipc/app_plugin.h"
#include "platform/ipc/invoke_key.h"
#include "platform/ipc/router.h"

namespace platform::host::testing {

class TestWindow {
 public:
  // The program's one window, opened on first use (and never closed: the process ends
  // with it).
  // `page` is the asset table it serves (the test page unless a program names another);
  // the first call decides it.
  static TestWindow& get(const platform::assets::Table& page = embedded::host_test_page()) {
    static TestWindow* window = new TestWindow(page);
    return *window;
  }

  // The page's commands: return false for a command that is not one of them.
  std::function<bool(platform::ipc::Request&)> commands = [](platform::ipc::Request&) {
    return false;
  };

  WebWindow& window() { return *window_; }
  WebKitWebView* view() { return window_->view(); }

  // Runs `body` as the body of an async function in the page (it may await, and its
  // return value is the result) and answers the result as JSON text ("undefined" when it
  // returns nothing), or the exception's message. The page writes the text itself, so an
  // object's members keep the page's order (the host's own reading of a returned object
  // does not keep it).
  std::expected<std::string, std::string> js(
      const std::string& body, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    struct Outcome {
      bool done = false;
      std::expected<std::string, std::string> result = std::unexpected("no result");
    };
    auto outcome = std::make_shared<Outcome>();
    const std::string as_text = "const result = await (async () => {\n" + body +
                                "\n})();\nreturn result === undefined ? result : "
                                "JSON.stringify(result);";
    webkit_web_view_call_async_javascript_function(
        view(), as_text.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<Outcome>> held(
              static_cast<std::shared_ptr<Outcome>*>(data));
          Outcome& o = **held;
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(source), result, &error);
          if (!value) {
            o.result = std::unexpected(error ? error->message : "no result");
            if (error) g_error_free(error);
          } else {
            char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_string(value);
            o.result = json ? std::string(json) : std::string("undefined");
            g_free(json);
            g_object_unref(value);
          }
          o.done = true;
        },
        new std::shared_ptr<Outcome>(outcome));
    if (!wait_until([&] { return outcome->done; }, timeout)) {
      return std::unexpected("the script did not finish in time");
    }
    return outcome->result;
  }

  // Runs the main loop until `ready` holds or `timeout` passes; answers whether it held.
  bool wait_until(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    // A tick wakes the loop now and then, so the deadline is seen without any event.
    guint tick = g_timeout_add(
        10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool held = true;
    while (!ready()) {
      if (std::chrono::steady_clock::now() >= end) {
        held = false;
        break;
      }
      g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
    return held;
  }

  // Runs the main loop for `duration`, so that whatever the page was about to do happens.
  void settle(std::chrono::milliseconds duration) {
    auto end = std::chrono::steady_clock::now() + duration;
    wait_until([&] { return std::chrono::steady_clock::now() >= end; }, duration * 2);
  }

  // Loads the start page again (a new page load) and waits until its bridge is there.
  void reload() {
    loaded_ = false;
    window_->load_start_page();
    wait_for_page();
  }

 private:
  explicit TestWindow(const platform::assets::Table& page) {
    // The whole program runs under a German locale: nothing the host reads or writes may
    // follow it (GTK takes the locale from the environment when it starts).
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    app_ = new_application("org.quandrel.HostTest", G_APPLICATION_NON_UNIQUE);
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(app_), nullptr, &error)) {
      std::fprintf(stderr, "cannot start GTK: %s\n", error ? error->message : "?");
      std::abort();
    }
    router_ = std::make_unique<platform::ipc::Router>(
        [this](platform::ipc::Request& request) { return commands(request); });
    router_->add_plugin("app", std::make_shared<platform::ipc::AppPlugin>());
    window_ = std::make_unique<WebWindow>(app_, quandrel_configuration.window, page, *router_,
                                          platform::ipc::new_invoke_key().value());
    g_signal_connect(view(), "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                       if (event == WEBKIT_LOAD_FINISHED)
                         static_cast<TestWindow*>(self)->loaded_ = true;
                     }),
                     this);
    window_->present();
    wait_for_page();
  }

  void wait_for_page() {
    if (!wait_until([&] { return loaded_; }, std::chrono::seconds(60))) {
      std::fprintf(stderr, "the test page did not load\n");
      std::abort();
    }
  }

  GtkApplication* app_ = nullptr;
  std::unique_ptr<platform::ipc::Router> router_;
  std::unique_ptr<WebWindow> window_;
  bool loaded_ = false;
};

}  // namespace platform::host::testing
