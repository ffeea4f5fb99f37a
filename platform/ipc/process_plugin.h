// The "process" host facility: the page may restart the program (after an update), and
// nothing else: exiting is not granted (router.h).
//
// restart spawns the installed program (the path start-up recorded) with no arguments
// and the same environment, and only once the spawn has succeeded answers null and asks
// the application to quit. A spawn that fails is answered with the plain text
// "cannot restart: <system error text>", and the program keeps running.
//
// The path is read once, when the program starts (running_program_path): an update that
// replaces the installed file leaves /proc/self/exe naming the old, deleted one.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/ipc/plugin.h"

namespace platform::ipc {

// The resolved path of the running program (/proc/self/exe), or the system's error text.
std::expected<std::filesystem::path, std::string> running_program_path();

class ProcessPlugin final : public Plugin {
 public:
  // `quit` ends the application; it is called on the main thread, after the answer.
  ProcessPlugin(std::filesystem::path program, std::function<void()> quit)
      : program_(std::move(program)), quit_(std::move(quit)) {}

  bool handle(std::string_view operation, Request& request) override;

 private:
  std::filesystem::path program_;
  std::function<void()> quit_;
};

}  // namespace platform::ipc
