/*
 * Runs the loopback test server: the constructor binds an ephemeral port, then an accept thread
 * starts one thread per connection while a main thread runs posted jobs one at a time, in order.
 * Each connection thread reads HTTP request heads in a loop. It answers assets and the generated
 * scripts, or it upgrades the IPC path to a WebSocket, where each complete text message is checked
 * against the run's key and posted as a job that hands the request to `route_` through the page's
 * Outbox. `mutex_` guards the job queue, the open descriptors, the connection threads and
 * `stopping_`. stop() shuts the sockets first, joins the acceptor and the connections, and then
 * lets the main thread finish whatever jobs remain.
 */
#include "testing/browser_host/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/assets/content_security_policy.h"
#include "platform/ipc/bridge_script.h"
#include "platform/ipc/invoke_key.h"
#include "platform/ipc/outbox.h"
#include "platform/ipc/wire.h"
#include "testing/browser_host/connection.h"
#include "testing/browser_host/transport_script.h"
#include "testing/browser_host/websocket.h"
#include "testing/http_server.h"

namespace browser_host {

namespace {

// serve() gives up on a connection once this many bytes are buffered with no blank line among
// them.
constexpr std::size_t kMaxHead = 64 * 1024;
// Budget for one reassembled IPC message across all its fragments; serve_ipc passes each frame
// parse only what is left of it.
constexpr std::size_t kMaxMessage = 256 * 1024 * 1024;

// Loops because send may write only part of the data. MSG_NOSIGNAL turns a write to a closed peer
// into an error return instead of SIGPIPE. Any error or zero-byte write returns false.
bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Appends whatever one recv returns (up to 64 KiB), retrying only on EINTR. It returns false at
// end of stream or on error, which is how callers notice the peer leaving or stop() shutting the
// socket.
bool receive(int fd, std::string& buffer) {
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
}

// Says Connection: close because every caller returns right after it, which ends the thread and
// closes the socket.
void answer_status(int fd, std::string_view status) {
  send_all(fd, std::string("HTTP/1.1 ") + std::string(status) +
                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

bool header_is(const testing_support::RecordedRequest& head, std::string_view name,
               std::string_view value) {
  const auto found = head.header(name);
  // The value must match exactly, case included.
  return found && *found == value;
}

bool header_has_token(const testing_support::RecordedRequest& head, std::string_view name,
                      std::string_view token) {
  const auto found = head.header(name);
  if (!found) return false;
  std::string lower(*found);
  // Lowercased so that "Upgrade" and "keep-alive, Upgrade" both match "upgrade". This is a
  // substring search, not a split into comma-separated tokens.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(token) != std::string::npos;
}

// Whether a request for the transport comes from this host's own page. The transport holds
// the run's invoke key, and a <script src> of any other page would run it where that page
// could read it: a browser names where a request comes from in Sec-Fetch-Site, so one
// from another site, or another port of 127.0.0.1 ("same-site"), is refused. A request
// without the header (not from a browser) is answered.
bool from_own_page(const testing_support::RecordedRequest& head) {
  const auto site = head.header("Sec-Fetch-Site");
  return !site || *site == "same-origin";
}

}  // namespace

std::string invoke_key() {
  auto key = platform::ipc::new_invoke_key();
  // Throws instead of running with no key, because every IPC request is checked against it.
  if (!key) throw std::runtime_error("no invoke key: " + key.error());
  return std::move(*key);
}

Server::Server(const platform::assets::Table& assets, Route route)
    : assets_(assets), route_(std::move(route)), key_(invoke_key()) {
  // Binds to loopback only. The zeroed address leaves port 0, so the kernel picks a port and
  // getsockname reads back which one.
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listen_fd_, 64) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    // errno is saved before close(), which could overwrite it.
    const std::string reason = std::strerror(errno);
    if (listen_fd_ >= 0) ::close(listen_fd_);
    throw std::runtime_error("cannot listen on 127.0.0.1: " + reason);
  }
  port_ = ntohs(address.sin_port);
  // Both threads start only after every member they read has been set.
  accept_thread_ = std::thread([this] { accept_loop(); });
  main_thread_ = std::thread([this] { main_loop(); });
}

Server::~Server() { stop(); }

std::string Server::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

// A second call returns at once. Shutting each open socket makes its blocked recv fail, so every
// connection thread ends, and shutting the listener makes accept4 fail.
void Server::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  ::shutdown(listen_fd_, SHUT_RDWR);
  accept_thread_.join();
  // No lock is needed: the accept thread, the only one that adds to this vector, has already been
  // joined.
  for (auto& t : connection_threads_) t.join();
  // With every connection gone, `open_fds_` is empty, so this wake lets main_loop return once it
  // has run the jobs those connections posted last.
  posted_.notify_all();
  main_thread_.join();
  ::close(listen_fd_);
}

void Server::accept_loop() {
  for (;;) {
    // After stop() shuts the listener, accept4 fails and the `stopping_` check ends the loop. A
    // descriptor accepted in the same race is closed unserved.
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    std::lock_guard lock(mutex_);
    if (stopping_) {
      if (fd >= 0) ::close(fd);
      return;
    }
    // Other accept failures are retried while the server runs.
    if (fd < 0) continue;
    open_fds_.push_back(fd);
    // The descriptor is erased and closed while the lock is held, so stop() never shuts a number
    // that the kernel has already handed out again.
    connection_threads_.emplace_back([this, fd] {
      serve(fd);
      std::lock_guard lock(mutex_);
      std::erase(open_fds_, fd);
      ::close(fd);
    });
  }
}

void Server::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  posted_.notify_one();
}

// Runs the posted jobs in order until the server stops and every connection has ended,
// so each connection's last job (closing its Outbox) runs too.
void Server::main_loop() {
  for (;;) {
    std::unique_lock lock(mutex_);
    // Wakes for queued work, or for a stop with no connection left; only an empty queue then ends
    // the loop.
    posted_.wait(lock, [this] { return !jobs_.empty() || (stopping_ && open_fds_.empty()); });
    if (jobs_.empty()) return;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    // The job runs without the lock, so it can post more jobs (an Outbox wake) without
    // deadlocking.
    lock.unlock();
    job();
  }
}

void Server::serve(int fd) {
  std::string buffer;
  for (;;) {
    std::size_t end;
    // Reads until a whole head is buffered. Bytes after it (a next request, or WebSocket frames
    // sent right after the upgrade) stay in `buffer`.
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (buffer.size() > kMaxHead || !receive(fd, buffer)) return;
    }
    const auto head = testing_support::parse_request_head(std::string_view(buffer).substr(0, end));
    // Drops the head and its four-byte blank line and keeps anything after it.
    buffer.erase(0, end + 4);
    if (!head || head->method != "GET") return answer_status(fd, "400 Bad Request");
    if (!header_is(*head, "Host", "127.0.0.1:" + std::to_string(port_))) {
      return answer_status(fd, "403 Forbidden");
    }
    if (head->target == kIpcPath) {
      const auto key = head->header("Sec-WebSocket-Key");
      if (!header_is(*head, "Origin", origin()) || !key ||
          !header_is(*head, "Sec-WebSocket-Version", "13") ||
          !header_has_token(*head, "Upgrade", "websocket") ||
          !header_has_token(*head, "Connection", "upgrade")) {
        return answer_status(fd, "403 Forbidden");
      }
      // The 101 answer carries the token derived from the page's Sec-WebSocket-Key; a failed send
      // just ends the connection.
      if (!send_all(fd, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                        "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
                            websocket::accept_token(*key) + "\r\n\r\n")) {
        return;
      }
      // Bytes already read past the head go to the frame reader, so a frame that arrived with the
      // upgrade is not lost.
      return serve_ipc(fd, std::move(buffer));
    }
    if (head->target == kTransportPath && !from_own_page(*head)) {
      return answer_status(fd, "403 Forbidden");
    }
    // The connection stays open for further requests until an answer fails to send.
    if (!answer_http(fd, head->target)) return;
  }
}

bool Server::answer_http(int fd, std::string_view target) {
  // The root path is served as the page itself.
  const std::string_view path = target == "/" ? "/index.html" : target;
  std::string body;
  // Default type for the transport and bridge scripts; the blank page and assets override it.
  std::string type = "text/javascript; charset=utf-8";
  if (path == kTransportPath) {
    body = transport_text();
  } else if (path == kBridgePath) {
    body = platform::ipc::bridge_script();
  } else if (path == kBlankPath) {
    body = "<!doctype html><title>blank</title>";
    type = "text/html; charset=utf-8";
  } else if (const auto* asset = assets_.find(path)) {
    auto bytes = platform::assets::decompress(*asset);
    if (!bytes) {
      answer_status(fd, "500 Internal Server Error");
      return false;
    }
    body = std::move(*bytes);
    type = asset->mime_type;
  } else {
    // Unlike answer_status, this has no Connection: close, so the loop goes on reading the next
    // request.
    return send_all(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
  }
  std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nCache-Control: no-store\r\n";
  if (path == "/index.html") {
    // The transport and the bridge run first, as the desktop host's document-start
    // scripts do; the interface's module script runs after both.
    const std::string scripts = "<script src=\"" + std::string(kTransportPath) +
                                "\"></script><script src=\"" + std::string(kBridgePath) +
                                "\"></script>";
    const auto at = body.find("<head>");
    // The scripts go right after "<head>" (6 characters), or at the very start of the body when it
    // has no such tag.
    body.insert(at == std::string::npos ? 0 : at + 6, scripts);
    // The program's policy, with this host's WebSocket in place of the desktop host's IPC.
    std::string policy = platform::assets::page_policy();
    constexpr std::string_view desktop_ipc = "connect-src ipc: http://ipc.localhost";
    policy.replace(policy.find(desktop_ipc), desktop_ipc.size(),
                   "connect-src ws://127.0.0.1:" + std::to_string(port_));
    head += "Content-Security-Policy: " + policy + "\r\n";
  }
  head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  return send_all(fd, head + body);
}

std::string Server::transport_text() const {
  std::string text(kTransportTemplate);
  auto replace = [&](std::string_view marker, const std::string& value) {
    // Only the first occurrence of each marker is replaced.
    text.replace(text.find(marker), marker.size(), value);
  };
  replace("__QUANDREL_KEY__", key_);
  replace("__QUANDREL_IPC_URL__",
          "ws://127.0.0.1:" + std::to_string(port_) + std::string(kIpcPath));
  return text;
}

void Server::serve_ipc(int fd, std::string buffer) {
  auto connection = std::make_shared<Connection>(fd);
  // Filled only after create returns. The wake holds a weak pointer, so it does not keep the
  // Outbox alive, and a drain queued after the Outbox is gone does nothing.
  auto self = std::make_shared<std::weak_ptr<platform::ipc::Outbox>>();
  // The wake posts a drain to the main thread; it holds the connection, so the Outbox's
  // transport outlives the Outbox itself.
  auto outbox = platform::ipc::Outbox::create(*connection, [this, self, connection] {
    post([self] {
      if (auto o = self->lock()) o->drain();
    });
  });
  *self = outbox;

  using websocket::Opcode;
  auto close_with = [&](std::uint16_t code) {
    // The close code in two bytes, high byte first: 1002 is sent as 0x03 0xEA.
    const char payload[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    connection->send(Opcode::Close, std::string_view(payload, 2));
  };
  std::string message;
  for (;;) {
    // The limit shrinks as fragments add up: with 1000 bytes already in `message`, the next frame
    // may carry at most kMaxMessage minus 1000.
    auto parsed = websocket::parse_client_frame(buffer, kMaxMessage - message.size());
    if (!parsed) {
      // 1002 is the protocol's code for a protocol error; it covers malformed and oversized frames
      // alike.
      close_with(1002);
      break;
    }
    // An incomplete frame: read more and parse again from the start of `buffer`.
    if (!*parsed) {
      if (!receive(fd, buffer)) break;
      continue;
    }
    websocket::Frame frame = std::move((*parsed)->frame);
    buffer.erase(0, (*parsed)->consumed);
    // Control frames may arrive between fragments; they are handled here without touching
    // `message`.
    if (frame.opcode == Opcode::Ping) {
      connection->send(Opcode::Pong, frame.payload);
      continue;
    }
    if (frame.opcode == Opcode::Pong) continue;
    if (frame.opcode == Opcode::Close) {
      // Echoes an empty close and ends the loop, not waiting for anything more.
      connection->send(Opcode::Close, {});
      break;
    }
    if (frame.opcode == Opcode::Binary) {
      close_with(1003);
      break;
    }
    // Text and continuation payloads collect here until a frame with FIN completes the message.
    message += frame.payload;
    if (!frame.fin) continue;
    const std::string text = std::move(message);
    // Cleared explicitly because a moved-from string's contents are unspecified.
    message.clear();

    // "<id>\n<request>", the request carrying the run's key, the first one included.
    const auto end = text.find('\n');
    std::uint64_t id = 0;
    // For "42\n{...}", `end` is 2, from_chars reads 42 and stops at the newline, so the request
    // decodes. "4x\n..." stops early and is refused, as is text with no newline at all.
    const auto [rest, error] = std::from_chars(text.data(), text.data() + std::min(end, text.size()), id);
    auto request = end == std::string::npos || error != std::errc() || rest != text.data() + end
                       ? std::unexpected(std::string("no request id"))
                       : platform::ipc::decode_request(std::string_view(text).substr(end + 1));
    if (!request || !platform::ipc::is_invoke_key(key_, request->key)) {
      // 1008 is the policy-violation close code; a single bad request ends the whole connection.
      close_with(1008);
      break;
    }
    // A job must be copyable; the answer's handle rides in a shared holder.
    auto pending = std::make_shared<std::unique_ptr<platform::ipc::PendingAnswer>>(
        connection->pending(id));
    // The command and the arguments are moved or copied into the job, which runs after this
    // iteration's `text` and `request` are gone.
    post([this, outbox, pending, command = std::move(request->command),
          arguments = std::string(request->arguments)] {
      route_(outbox->request(command, arguments, std::move(*pending)));
    });
  }
  // The Outbox close is posted after every request job this connection queued, so those run first.
  connection->close();
  post([outbox] { outbox->close(); });
}

}  // namespace browser_host
