/*
 * Starts tinyproxy or microsocks as a child process on a port picked just before, inside a private
 * mount namespace whose /etc/hosts is a file written into the proxy's own folder, then waits until
 * the port accepts connections. The LoopbackProxy owns the child's pid and the folder. Its
 * destructor stops the child, so a proxy that failed after forking is stopped when the error path
 * drops it.
 */
#include "testing/proxies.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace testing_support {
namespace {

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// A completed connect is the only sign used that the proxy listens; the socket is closed at once.
bool accepts_connections(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = loopback(port);
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

// Binding port 0 lets the kernel pick a free port, which getsockname reads back; the socket is
// then closed so the proxy can bind that port.
std::uint16_t free_loopback_port() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

std::expected<std::unique_ptr<LoopbackProxy>, std::string> LoopbackProxy::start(
    ProxyProgram program, const std::vector<std::string>& names) {
  const std::uint16_t port = free_loopback_port();
  std::unique_ptr<LoopbackProxy> proxy(new LoopbackProxy(program, port));
  const auto& dir = proxy->dir_.path();

  // The whole /etc/hosts is replaced inside the namespace, so localhost is listed again. Names
  // {"api.example.test"} give two lines, one for localhost and one for api.example.test, both
  // mapped to 127.0.0.1.
  std::ofstream(dir / "hosts") << [&] {
    std::string hosts = "127.0.0.1 localhost\n";
    for (const auto& name : names) hosts += "127.0.0.1 " + name + "\n";
    return hosts;
  }();
  std::vector<std::string> args;
  if (program == ProxyProgram::Tinyproxy) {
    std::ofstream(dir / "tinyproxy.conf")
        << "Port " << port << "\nListen 127.0.0.1\nTimeout 60\nMaxClients 100\n"
        << "Allow 127.0.0.1\nLogLevel Error\n";
    // -d keeps tinyproxy in the foreground, so the forked pid stays the proxy's own, and waitpid
    // and kill reach it.
    args = {"/usr/bin/tinyproxy", "-d", "-c", (dir / "tinyproxy.conf").string()};
  } else {
    args = {"/usr/bin/microsocks", "-i", "127.0.0.1", "-p", std::to_string(port)};
  }
  if (access(args[0].c_str(), X_OK) != 0) {
    return std::unexpected(args[0] +
                           " is missing: install the packages of scripts/packages/http.txt");
  }

  // Everything the child needs is prepared here: after fork it only makes system calls.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string hosts = (dir / "hosts").string();
  const std::string log = (dir / "log").string();
  // O_CLOEXEC closes this descriptor at exec. The copies dup2 makes on standard output and error
  // do not carry the flag, so they survive as the proxy's log.
  const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

  const pid_t pid = fork();
  if (pid == 0) {
    // Exit codes 120 to 122 name the step that failed and are explained in the error message
    // below; 127 means execv failed.
    if (unshare(CLONE_NEWNS) != 0) _exit(120);
    // Marking every mount private first keeps the bind mount below inside this namespace, so it
    // does not spread to the host's /etc/hosts.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(121);
    if (mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) _exit(122);
    dup2(log_fd, STDOUT_FILENO);
    dup2(log_fd, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(log_fd);
  if (pid < 0) return std::unexpected(std::string("fork failed"));
  proxy->pid_ = pid;

  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!accepts_connections(port)) {
    int status = 0;
    // A child that has already exited is reaped here and pid_ is reset, so the destructor does not
    // signal a reaped pid.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      proxy->pid_ = -1;
      return std::unexpected(
          args[0] + " ended with status " +
          std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
          " (120-122: no private mount namespace for its hosts file): " + contents(log));
    }
    // On timeout pid_ is still set, so dropping the proxy along with this error stops the child.
    if (std::chrono::steady_clock::now() > until) {
      return std::unexpected(args[0] + " did not listen on port " + std::to_string(port) +
                             " within 5 s: " + contents(log));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return proxy;
}

LoopbackProxy::~LoopbackProxy() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Up to 200 checks 10 ms apart, about 2 s in all, before SIGKILL and a blocking wait.
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

std::string LoopbackProxy::address() const {
  // socks5h makes a client hand host names to the proxy, which alone can resolve the test names.
  const char* scheme = program_ == ProxyProgram::Tinyproxy ? "http" : "socks5h";
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
}

}  // namespace testing_support
