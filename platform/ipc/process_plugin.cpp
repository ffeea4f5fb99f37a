/*
 * Restarts the program for the page and takes no other operation. handle spawns the stored path
 * with only argv[0] and this process's environment. Only after that spawn succeeds does it resolve
 * null and then call the quit callback; a failed spawn rejects with the system's error text while
 * the program keeps running.
 */
#include "platform/ipc/process_plugin.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ipc/router.h"
#include "platform/os/os_error.h"

extern char** environ;

namespace platform::ipc {

std::expected<std::filesystem::path, std::string> running_program_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec)
    return std::unexpected("cannot read /proc/self/exe: " + platform::os::error_text(ec.value()));
  return path;
}

namespace {

// The new process starts with every signal unblocked, whatever the calling thread blocks.
int spawn(const std::filesystem::path& program) {
  posix_spawnattr_t attr;
  if (int e = posix_spawnattr_init(&attr)) return e;
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number instead of setting errno, so spawn hands it straight to
  // handle, where zero means success.
  int e = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  return e;
}

}  // namespace

bool ProcessPlugin::handle(std::string_view operation, Request& request) {
  if (operation != "restart") return false;
  if (int e = spawn(program_)) {
    request.reply->reject(json_string("cannot restart: " + platform::os::error_text(e)));
    return true;
  }
  request.reply->resolve("null");
  quit_();
  return true;
}

}  // namespace platform::ipc
