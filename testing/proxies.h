// Real proxies on loopback ports for tests of proxy routes: tinyproxy (an HTTP proxy:
// forwarding and CONNECT) and microsocks (SOCKS5).
//
// Tests use test host names such as api.example.test that no resolver knows. Each proxy
// runs in a private mount namespace whose /etc/hosts maps the given names to 127.0.0.1,
// so the proxy, and only the proxy, resolves them to the test's own server: a request
// travels the environment or system route by name without leaving the machine, and a
// request that wrongly bypasses the proxy fails to resolve. Starting needs root (to make
// the namespace), which tests and CI have.
//
// start() fails, never skips, when the program is missing (the packages are listed in
// scripts/packages/http.txt) or does not listen within 5 s; the message says why.
// Destruction stops the proxy (SIGTERM, then SIGKILL) and waits for it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace testing_support {

enum class ProxyProgram {
  Tinyproxy,   // HTTP proxy; address "http://127.0.0.1:<port>"
  Microsocks,  // SOCKS5 proxy; address "socks5h://127.0.0.1:<port>"
};

class LoopbackProxy {
 public:
  // Starts `program` on a free port of 127.0.0.1, resolving each of `names` to 127.0.0.1.
  static std::expected<std::unique_ptr<LoopbackProxy>, std::string> start(
      ProxyProgram program, const std::vector<std::string>& names);

  ~LoopbackProxy();
  LoopbackProxy(const LoopbackProxy&) = delete;
  LoopbackProxy& operator=(const LoopbackProxy&) = delete;

  std::uint16_t port() const { return port_; }
  std::string address() const;  // the proxy URL for a client

 private:
  LoopbackProxy(ProxyProgram program, std::uint16_t port) : program_(program), port_(port) {}

  ProxyProgram program_;
  std::uint16_t port_;
  pid_t pid_ = -1;
  TempDir dir_;  // configuration, hosts file and log
};

// A port of 127.0.0.1 that nothing listened on a moment ago.
std::uint16_t free_loopback_port();

}  // namespace testing_support
