// The browser test host's server: the program's embedded assets and its IPC on one
// loopback port, for a real browser to drive the real interface against the real command
// handler. Test-only: never installed or shipped.
//
// GET of a path in the asset table answers that asset; the page comes with the program's
// content-security policy (its connect-src this host's WebSocket instead of the desktop
// host's IPC scheme) and, before the interface's own script, the transport (kTransportPath)
// and the desktop host's own bridge script (kBridgePath); kBlankPath answers an empty
// page. A WebSocket upgrade of kIpcPath opens a page's IPC (connection.h). Every request
// must name this host exactly in its Host header, so a DNS-rebound name never reaches it,
// and the upgrade must come from this host's own origin, as a WebSocket is not covered by
// CORS: anything else is refused with 403. The transport, which holds the run's invoke key,
// is answered only to this host's own page (Sec-Fetch-Site "same-origin", or no such
// header), and refused with 403 to any other. Every request of the page must carry the run's
// invoke key, the first one included, or the connection is closed unheard.
//
// Requests go to `route` one at a time on one thread (the host's "main thread", which also
// drains every page's Outbox), as the desktop host hands them over on its main thread.
//
// Thread safety: the constructor starts the server's threads; stop() (or the destructor)
// ends every connection and joins them all.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/assets/asset_table.h"
#include "platform/ipc/request.h"

namespace browser_host {

inline constexpr std::string_view kTransportPath = "/__quandrel/transport.js";
inline constexpr std::string_view kBridgePath = "/__quandrel/bridge.js";
inline constexpr std::string_view kIpcPath = "/__quandrel/ipc";
// An empty page from the same host: what a first paint of the shell is measured beside.
inline constexpr std::string_view kBlankPath = "/__quandrel/blank.html";

class Server {
 public:
  using Route = std::function<void(platform::ipc::Request)>;

  // Listens on 127.0.0.1 at an ephemeral port. Throws std::runtime_error when it cannot.
  Server(const platform::assets::Table& assets, Route route);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  std::uint16_t port() const { return port_; }
  std::string origin() const;  // "http://127.0.0.1:<port>"

  void stop();

 private:
  void accept_loop();
  void main_loop();
  void post(std::function<void()> job);
  void serve(int fd);
  void serve_ipc(int fd, std::string buffer);
  bool answer_http(int fd, std::string_view target);
  std::string transport_text() const;

  const platform::assets::Table& assets_;
  Route route_;
  std::string key_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;

  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> jobs_;
  std::vector<int> open_fds_;
  std::vector<std::thread> connection_threads_;
  bool stopping_ = false;
  std::thread accept_thread_;
  std::thread main_thread_;
};

}  // namespace browser_host
