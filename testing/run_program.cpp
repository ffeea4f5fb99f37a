/*
 * Spawns a program with posix_spawnp, with its standard output and error each on a pipe and
 * standard input on /dev/null. It reads both pipes to their end, then waits for the exit status.
 * Output is returned only when the program exits normally with status 0.
 */
#include "testing/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace testing_support {

namespace {

// Reads both pipes to their ends, whichever the child fills first.
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  // Reading both pipes as data arrives keeps the child from blocking on one full pipe while the
  // other is being read. Setting a negative fd makes poll skip that entry once its pipe has ended.
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

std::expected<std::string, std::string> run_program(
    const std::vector<std::string>& argv, const std::optional<std::filesystem::path>& dir) {
  if (argv.empty()) return std::unexpected("no program to run");
  int out_pipe[2], err_pipe[2];
  // O_CLOEXEC keeps these ends out of the child after exec; the dup2 actions give the child its
  // own copies without the flag.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return std::unexpected("pipe failed");
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return std::unexpected("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  if (dir) posix_spawn_file_actions_addchdir_np(&actions, dir->c_str());

  std::vector<std::string> words = argv;
  std::vector<char*> pointers;
  for (std::string& w : words) pointers.push_back(w.data());
  pointers.push_back(nullptr);

  pid_t pid;
  const int spawned =
      ::posix_spawnp(&pid, words[0].c_str(), &actions, nullptr, pointers.data(), environ);
  // After spawning, the parent closes its write ends; otherwise its reads would never see end of
  // file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  std::string out, err;
  if (spawned == 0) drain(out_pipe[0], err_pipe[0], out, err);
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  if (spawned != 0) {
    return std::unexpected("cannot run " + argv[0] +
                           " (is it installed?): " + std::strerror(spawned));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // The message shows the raw wait status, so an exit code of 1 appears as 256 on Linux.
    return std::unexpected(argv[0] + " failed (status " + std::to_string(status) + "): " + err);
  }
  return out;
}

}  // namespace testing_support
