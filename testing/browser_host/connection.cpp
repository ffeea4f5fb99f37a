/*
 * Sends WebSocket frames to the page one at a time under a mutex, and marks the connection closed
 * for good once a send fails or close is called. Answers go out as text frames headed "a<id>\n",
 * and channel batches as frames headed "b<seq>\n".
 */
#include "testing/browser_host/connection.h"

#include <sys/socket.h>

#include <cerrno>

namespace browser_host {

namespace {

class Pending final : public platform::ipc::PendingAnswer {
 public:
  // Holding a shared_ptr keeps the connection alive for as long as the answer handle lives.
  Pending(std::shared_ptr<Connection> connection, std::uint64_t id)
      : connection_(std::move(connection)), id_(id) {}
  void answer(std::string text) override {
    connection_->send(websocket::Opcode::Text, "a" + std::to_string(id_) + "\n" + text);
  }

 private:
  std::shared_ptr<Connection> connection_;
  std::uint64_t id_;
};

}  // namespace

bool Connection::send(websocket::Opcode opcode, std::string_view payload) {
  const std::string frame = websocket::server_frame(opcode, payload);
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  std::string_view rest = frame;
  while (!rest.empty()) {
    // Loops because send may take only part of the frame. MSG_NOSIGNAL stops a closed peer from
    // raising SIGPIPE, and an interrupted call is retried.
    const ssize_t n = ::send(fd_, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A zero or failed send closes the connection, so later sends return false at once.
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void Connection::close() {
  std::lock_guard lock(mutex_);
  // Only stops later sends; the socket itself is left open.
  closed_ = true;
}

std::unique_ptr<platform::ipc::PendingAnswer> Connection::pending(std::uint64_t id) {
  // shared_from_this requires the connection to be owned by a shared_ptr.
  return std::make_unique<Pending>(shared_from_this(), id);
}

void Connection::send_batch(std::uint64_t seq, std::string batch) {
  send(websocket::Opcode::Text, "b" + std::to_string(seq) + "\n" + batch);
}

}  // namespace browser_host
