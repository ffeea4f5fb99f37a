/*
 * Forks one child per body; each child writes the text its body returns into a pipe and leaves
 * with _exit. The parent reads every pipe at once with poll, then reaps each child and turns a
 * failed start or a non-zero exit into a "child failed" text. mount_small_tmpfs, meant to run
 * inside such a child, gets a mount namespace of the process's own and mounts a size-limited tmpfs
 * there. When unsharing directly is refused, it does this through a user namespace.
 */
#include "testing/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

// A child whose start failed keeps pid -1 and output -1, so finish_children skips it and only its
// failure text is reported.
struct Child {
  pid_t pid = -1;
  int output = -1;  // the read end of the pipe the child writes its text to
  std::string text;
  std::string failure;  // why the child could not be started
};

Child start_child(const std::function<std::string()>& body) {
  Child child;
  int pipe_fds[2];
  // O_CLOEXEC keeps both ends out of any program a body might exec.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    child.failure = "child failed: no pipe";
    return child;
  }
  child.pid = ::fork();
  if (child.pid < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    child.failure = "child failed: no fork";
    return child;
  }
  if (child.pid == 0) {
    ::close(pipe_fds[0]);
    // From here on the code runs in the child, which returns only through _exit, so the caller's
    // exit handlers never run twice.
    const std::string text = body();
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(pipe_fds[1], text.data() + done, text.size() - done);
      // A failed write ends the child with status 2, which the parent reports as a failure along
      // with whatever text got through.
      if (n <= 0) ::_exit(2);
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  child.output = pipe_fds[0];
  return child;
}

// Reads every child's text to its end, all at once (a child whose pipe is full waits for
// it), then waits for each child.
void finish_children(std::vector<Child>& children) {
  std::vector<pollfd> open;
  for (;;) {
    open.clear();
    for (const Child& c : children) {
      if (c.output >= 0) open.push_back({c.output, POLLIN, 0});
    }
    if (open.empty()) break;
    // On a poll error other than EINTR the loop stops reading; the reaping loop below then closes
    // any pipe still open.
    if (::poll(open.data(), open.size(), -1) < 0 && errno != EINTR) break;
    for (const pollfd& p : open) {
      // A closed write end shows up as POLLHUP with a read of 0, and that closes the child's pipe.
      if (p.revents == 0) continue;
      for (Child& c : children) {
        if (c.output != p.fd) continue;
        char buffer[4096];
        const ssize_t n = ::read(c.output, buffer, sizeof buffer);
        if (n > 0) {
          c.text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          ::close(c.output);
          c.output = -1;
        }
      }
    }
  }
  for (Child& c : children) {
    if (c.output >= 0) ::close(c.output);
    if (c.pid < 0) continue;
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    // Any exit other than a normal exit with status 0 replaces the text with the raw wait status
    // and the partial text read so far.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      c.failure = "child failed: status " + std::to_string(status) + " after \"" + c.text + "\"";
    }
  }
}

}  // namespace

std::vector<std::string> in_children(const std::vector<std::function<std::string()>>& bodies) {
  std::vector<Child> children;
  for (const auto& body : bodies) children.push_back(start_child(body));
  finish_children(children);
  std::vector<std::string> texts;
  // A child that failed, whether at its start or at its exit, answers its failure text instead of
  // its output.
  for (Child& c : children) texts.push_back(c.failure.empty() ? std::move(c.text) : c.failure);
  return texts;
}

std::string in_child(const std::function<std::string()>& body) {
  return in_children({body}).front();
}

namespace {

bool write_text(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

}  // namespace

std::string mount_small_tmpfs(const std::filesystem::path& dir, std::size_t bytes) {
  // Unsharing the mount namespace alone needs CAP_SYS_ADMIN; without it, the fallback creates a
  // new user namespace together with a new mount namespace.
  if (::unshare(CLONE_NEWNS) != 0) {
    // Not privileged: become root of a user namespace of our own, mapped to our own ids.
    const std::string uid = std::to_string(::getuid()), gid = std::to_string(::getgid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      return std::string("no mount namespace: ") + ::strerror(errno);
    }
    // An unprivileged process must deny setgroups before it may write gid_map. Each map makes id 0
    // inside the namespace stand for the caller's own id.
    if (!write_text("/proc/self/setgroups", "deny") ||
        !write_text("/proc/self/uid_map", "0 " + uid + " 1") ||
        !write_text("/proc/self/gid_map", "0 " + gid + " 1")) {
      return "no id map in the user namespace";
    }
  }
  // Making every mount private stops the tmpfs from propagating back into the namespace the
  // process came from.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("mounts cannot be made private: ") + ::strerror(errno);
  }
  // The size is given in bytes, e.g. 65536 gives "size=65536".
  const std::string options = "size=" + std::to_string(bytes);
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    return std::string("no tmpfs: ") + ::strerror(errno);
  }
  return "";
}

}  // namespace testing_support
