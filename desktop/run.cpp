/*
 * Starts the program. run makes an invoke key, finds the running program's path, builds the
 * context and, when the data folder resolves, notes its lock file. A restart started by the lock's
 * holder takes the lock first, waiting up to 15 s, then waits up to 5 s for the bus name. GTK's
 * startup signal then takes the lock if it is not yet held, and set_up builds the state, window,
 * handler and plug-ins. activate presents the window. A failure is kept in Shell::failure, ends
 * the GTK loop, and turns into exit status 101.
 */
#include "desktop/run.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/commands/handler.h"
#include "desktop/bus_name.h"
#include "desktop/context.h"
#include "desktop/instance_lock.h"
#include "desktop/user_folders.h"
#include "embedded/interface_assets.h"
#include "platform/host/application.h"
#include "platform/host/guarded.h"
#include "platform/host/save_dialog.h"
#include "platform/host/web_window.h"
#include "platform/ipc/app_plugin.h"
#include "platform/ipc/invoke_key.h"
#include "platform/ipc/process_plugin.h"
#include "platform/ipc/router.h"
#include "platform/updater/release_config.h"
#include "platform/updater/updater_plugin.h"

namespace quandrel_lib {
namespace {

using namespace std::chrono_literals;

// _exit runs no atexit handlers or static destructors, so the stdio buffers are flushed by hand
// first.
[[noreturn]] void end(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  end(101);
}

// Everything the running application holds. Made once and never destroyed (see run.h).
struct Shell {
  Context context;
  std::string key;
  std::filesystem::path program;
  std::filesystem::path lock_file;
  // Filled in run() for a restart, otherwise in start().
  std::optional<InstanceLock> lock;

  GtkApplication* app = nullptr;
  Handler* handler = nullptr;
  // Until set_up makes the handler, every request is answered false.
  platform::ipc::Router router{
      [this](platform::ipc::Request& request) { return handler && handler->handle(request); }};
  std::unique_ptr<platform::host::WebWindow> window;
  // Read after g_application_run returns; when set, the process ends with 101 instead of GTK's
  // status.
  std::optional<std::string> failure;

  // The setup hook: the state, the handler and the plug-ins.
  std::expected<void, std::string> set_up() {
    auto data = data_directory(context.configuration->identifier, process_environment);
    if (!data) return std::unexpected(data.error());
    auto* state = new AppState(*data);
    window = std::make_unique<platform::host::WebWindow>(app, context.configuration->window,
                                                         *context.assets, router, key);
    auto* dialog = new platform::host::GtkSaveDialog(window->window());
    handler = new Handler(*state, *dialog);
    // The updater replaces the program start-up recorded, the one the restart starts.
    auto updater =
        platform::updater::UpdaterPlugin::create(platform::updater::release_config(program));
    if (!updater) return std::unexpected("the updater cannot be set up: " + updater.error());
    router.add_plugin("app", std::make_shared<platform::ipc::AppPlugin>());
    router.add_plugin("updater", std::move(*updater));
    router.add_plugin("process",
                      std::make_shared<platform::ipc::ProcessPlugin>(
                          program, [app = app] { g_application_quit(G_APPLICATION(app)); }));
    return {};
  }

  void start() {
    if (!lock) {
      // An empty lock_file means run() could not resolve the data directory. Resolving it again
      // here yields that error's text.
      if (lock_file.empty()) {
        failure = data_directory(context.configuration->identifier, process_environment).error();
        return;
      }
      // With 0 ms there is no waiting: any holder, even the parent, refuses at once.
      auto taken = InstanceLock::take(lock_file, 0ms);
      if (!taken) {
        failure = taken.error();
        return;
      }
      lock.emplace(std::move(*taken));
    }
    if (auto ready = set_up(); !ready) failure = ready.error();
  }
};

void on_startup(GApplication* app, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  platform::host::guarded("starting the application", [&] { shell->start(); });
  // A start that left neither a failure nor a window still counts as failed.
  if (!shell->failure && !shell->window) shell->failure = "the window could not be built";
  if (shell->failure) g_application_quit(app);
}

void on_activate(GApplication*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  platform::host::guarded("showing the window", [&] {
    if (shell->window) shell->window->present();
  });
}

}  // namespace

void run() {
  auto* shell = new Shell{};
  auto key = platform::ipc::new_invoke_key();
  // fail prints the message and exits with 101 before any GTK object exists.
  if (!key) fail("running the application failed: " + key.error());
  shell->key = std::move(*key);
  auto program = platform::ipc::running_program_path();
  if (!program) fail("running the application failed: " + program.error());
  shell->program = std::move(*program);

  auto context = build_context(embedded::interface_assets());
  // The context's errors already carry their own start-up wording, so they are printed as they
  // are.
  if (!context) fail(context.error());
  shell->context = *context;
  const auto& configuration = *shell->context.configuration;
  std::string identifier(configuration.identifier);

  // When this fails, lock_file stays empty and the error is reported from start() instead.
  if (auto data = data_directory(identifier, process_environment)) {
    shell->lock_file = InstanceLock::file_of(*data);
    // Started by the program it replaces (a restart): wait for that one to let go of
    // the lock and of the bus name, or this start would be handed over to it.
    if (InstanceLock::held_by_parent(shell->lock_file)) {
      auto taken = InstanceLock::take(shell->lock_file, 15s);
      if (!taken) fail("running the application failed: " + taken.error());
      shell->lock.emplace(std::move(*taken));
      // The result is ignored: after 5 s the start goes on even if the name is still owned.
      wait_until_unowned(identifier, 5s);
    }
  }

  shell->app = platform::host::new_application(identifier, G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(shell->app, "startup", G_CALLBACK(on_startup), shell);
  g_signal_connect(shell->app, "activate", G_CALLBACK(on_activate), shell);
  // An argument count of 0 and a null vector mean GTK sees no command line.
  int status = g_application_run(G_APPLICATION(shell->app), 0, nullptr);
  // Checked before the status, so a failed start exits 101 even when the loop ended normally.
  if (shell->failure) fail("running the application failed: " + *shell->failure);
  end(status);
}

}  // namespace quandrel_lib

namespace quandrel {

void main() { quandrel_lib::run(); }

}  // namespace quandrel
