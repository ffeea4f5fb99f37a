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
//   save <path>       the save dialog answers <path> from now on
//   save-dismiss      the save dialog is dismissed from now on (as at start)
//   memory <bytes>    loads count on that much free memory from now on (to see a window
//                     refused for memory, or the loaded chain released to make room)
//   memory system     loads read the system's free memory again (as at start)
//   hold-read-back    from now on a load that reaches its read-back waits there, its
//                     reading message sent (read_back_gate.h)
//   open-read-back    the waiting loads go on, and none waits any more (as at start)
// answering each with the line "ok <control line>" once it has taken effect (or
// "refused <control line>"), and stops when standard input closes. A restart prints
// "restarted" once it has started the installed program (which shares this standard
// output), where the desktop program would quit.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/commands/handler.h"
#include "embedded/interface_assets.h"
#include "platform/ipc/app_plugin.h"
#include "platform/ipc/process_plugin.h"
#include "platform/ipc/router.h"
#include "platform/os/memory.h"
#include "platform/updater/release_config.h"
#include "platform/updater/updater_plugin.h"
#include "testing/browser_host/read_back_gate.h"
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

// The free memory the loads count on: the system's reading until a test states it.
class StatedMemory {
 public:
  void state(std::optional<std::uint64_t> bytes) {
    const std::lock_guard lock(mutex_);
    bytes_ = bytes;
  }
  std::uint64_t read() const {
    {
      const std::lock_guard lock(mutex_);
      if (bytes_) return *bytes_;
    }
    return platform::os::available_memory();
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::uint64_t> bytes_;
};

// "<bytes>" as a count, "system" as none; false for anything else.
bool read_memory(std::string_view text, std::optional<std::uint64_t>& bytes) {
  if (text == "system") {
    bytes = std::nullopt;
    return true;
  }
  std::uint64_t value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc{} || end != text.data() + text.size()) return false;
  bytes = value;
  return true;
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
  StatedMemory memory;
  browser_host::ReadBackGate gate;
  quandrel_lib::Handler handler(state, save_dialog, options->vendors,
                                [&memory] { return memory.read(); });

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

  browser_host::Server server(embedded::interface_assets(), [&](platform::ipc::Request r) {
    r.page = gate.wrap(std::move(r.page));
    router.route(std::move(r));
  });
  std::cout << server.origin() << "/" << std::endl;

  for (std::string line; std::getline(std::cin, line);) {
    bool taken = true;
    std::optional<std::uint64_t> bytes;
    if (line.starts_with("save ")) {
      save_dialog.answer_with(std::filesystem::path(line.substr(5)));
    } else if (line == "save-dismiss") {
      save_dialog.answer_with(std::nullopt);
    } else if (line.starts_with("memory ") &&
               read_memory(std::string_view(line).substr(7), bytes)) {
      memory.state(bytes);
    } else if (line == "hold-read-back") {
      gate.hold();
    } else if (line == "open-read-back") {
      gate.open();
    } else {
      taken = false;
      std::fprintf(stderr, "unknown control line: %s\n", line.c_str());
    }
    std::cout << (taken ? "ok " : "refused ") << line << std::endl;
  }
  gate.open();  // no load is left waiting while the host ends
  server.stop();
  // As the desktop program does: end without tearing the state down, since a command's
  // task may still be using it.
  std::fflush(nullptr);
  std::_Exit(0);
}
