// quandrel_browser_host [options] <data folder>: the program's interface and command
// handler for a browser on 127.0.0.1, for the interface tests (ui/e2e). Test-only: never
// installed.
//
// Options point the host at the world the tests build (testing/ui_fixtures):
//   --terminal <url>      the Theta Terminal's base URL, for the probe and the loads
//   --databento <url>     the Databento API's base URL, for the key check and the loads
//   --updates <endpoint> <ca file> <public key> <install path>
//                         the updater facility with that manifest endpoint, trusting only
//                         that authority and that key, replacing the program at the path;
//                         the process facility's restart then starts that program
// Without --updates the page has no updater and no restart.
//
// Prints the page's address ("http://127.0.0.1:<port>/") as its first line on standard
// output once it listens, then reads control lines from standard input until it ends:
//   save <path>     the save dialog answers <path> from now on
//   save-dismiss    the save dialog is dismissed from now on (as at start)
// and stops when standard input closes. A restart prints "restarted" once it has started
// the installed program (which shares this standard output), where the desktop program
// would quit.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/commands/handler.h"
#include "embedded/interface_assets.h"
#include "platform/ipc/app_plugin.h"
#include "platform/ipc/process_plugin.h"
#include "platform/ipc/router.h"
#include "platform/updater/release_config.h"
#include "platform/updater/updater_plugin.h"
#include "testing/browser_host/save_dialog_stub.h"
#include "testing/browser_host/server.h"

namespace {

struct Options {
  std::filesystem::path data;
  quandrel_lib::VendorAddresses vendors;
  std::optional<platform::updater::UpdaterConfig> updates;
};

std::optional<Options> read_options(int argc, char** argv) {
  Options options;
  int i = 1;
  auto more = [&](int n) { return i + n < argc; };
  for (; i < argc && std::string_view(argv[i]).starts_with("--"); ++i) {
    const std::string_view option = argv[i];
    if (option == "--terminal" && more(1)) {
      options.vendors.terminal_base_url = argv[++i];
    } else if (option == "--databento" && more(1)) {
      options.vendors.databento.base_url = argv[++i];
    } else if (option == "--updates" && more(4)) {
      auto config = platform::updater::release_config(argv[i + 4]);
      config.endpoint = argv[i + 1];
      config.ca_bundle = argv[i + 2];
      config.pubkey = argv[i + 3];
      options.updates = std::move(config);
      i += 4;
    } else {
      return std::nullopt;
    }
  }
  if (i + 1 != argc) return std::nullopt;
  options.data = argv[i];
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  auto options = read_options(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: %s [--terminal <url>] [--databento <url>] [--updates <endpoint> <ca "
                 "file> <public key> <install path>] <data folder>\n",
                 argv[0]);
    return 2;
  }
  std::filesystem::create_directories(options->data);
  quandrel_lib::AppState state(options->data);
  browser_host::SaveDialogStub save_dialog;
  quandrel_lib::Handler handler(state, save_dialog, options->vendors);

  platform::ipc::Router router([&](platform::ipc::Request& r) { return handler.handle(r); });
  router.add_plugin("app", std::make_shared<platform::ipc::AppPlugin>());
  if (options->updates) {
    const auto installed = options->updates->install_path;
    auto updater = platform::updater::UpdaterPlugin::create(std::move(*options->updates));
    if (!updater) {
      std::fprintf(stderr, "the updater cannot be set up: %s\n", updater.error().c_str());
      return 2;
    }
    router.add_plugin("updater", std::move(*updater));
    router.add_plugin("process", std::make_shared<platform::ipc::ProcessPlugin>(
                                     installed, [] { std::cout << "restarted" << std::endl; }));
  }

  browser_host::Server server(embedded::interface_assets(),
                              [&](platform::ipc::Request r) { router.route(std::move(r)); });
  std::cout << server.origin() << "/" << std::endl;

  for (std::string line; std::getline(std::cin, line);) {
    if (line.starts_with("save ")) {
      save_dialog.answer_with(std::filesystem::path(line.substr(5)));
    } else if (line == "save-dismiss") {
      save_dialog.answer_with(std::nullopt);
    } else {
      std::fprintf(stderr, "unknown control line: %s\n", line.c_str());
    }
  }
  server.stop();
  // As the desktop program does: end without tearing the state down, since a command's
  // task may still be using it.
  std::fflush(nullptr);
  std::_Exit(0);
}
