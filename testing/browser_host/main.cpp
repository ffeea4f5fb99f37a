// quandrel_browser_host <data folder>: the program's interface and command handler for a
// browser on 127.0.0.1, for the interface tests (ui/e2e). Test-only: never installed.
//
// Prints the page's address ("http://127.0.0.1:<port>/") as its first line on standard
// output once it listens, then reads control lines from standard input until it ends:
//   save <path>     the save dialog answers <path> from now on
//   save-dismiss    the save dialog is dismissed from now on (as at start)
// and stops when standard input closes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/commands/handler.h"
#include "embedded/interface_assets.h"
#include "platform/ipc/app_plugin.h"
#include "platform/ipc/router.h"
#include "testing/browser_host/save_dialog_stub.h"
#include "testing/browser_host/server.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  quandrel_lib::AppState state(argv[1]);
  browser_host::SaveDialogStub save_dialog;
  quandrel_lib::Handler handler(state, save_dialog);

  platform::ipc::Router router([&](platform::ipc::Request& r) { return handler.handle(r); });
  router.add_plugin("app", std::make_shared<platform::ipc::AppPlugin>());
  // Further host facilities are registered here, as the desktop host registers them.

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
