// One page's IPC over its one WebSocket. Each page load opens one connection, so a pending
// load_chain never holds up a cancel_load behind it; the page's answers and channel
// batches all leave through the connection's Outbox (platform/ipc/outbox.h), in order.
//
// Messages (text frames), the page's transport (transport.js) on the other end:
//   page to host   "<id>\n<request>"   request: the bridge's text (platform/ipc/wire.h)
//   host to page   "a<id>\n<answer>"   the answer of request <id>
//                  "b<seq>\n<batch>"   channel batch <seq>, for __QUANDREL_RECEIVE__
//
// Thread safety: sends may come from any thread; they are serialised, and dropped once
// the connection has closed.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/ipc/outbox.h"
#include "testing/browser_host/websocket.h"

namespace browser_host {

class Connection final : public platform::ipc::Transport,
                         public std::enable_shared_from_this<Connection> {
 public:
  explicit Connection(int fd) : fd_(fd) {}

  // Sends one whole frame, in turn with every other send; false once closed.
  bool send(websocket::Opcode opcode, std::string_view payload);
  // Every later send is dropped.
  void close();

  // The transport's handle of request `id` of this page.
  std::unique_ptr<platform::ipc::PendingAnswer> pending(std::uint64_t id);

  void send_batch(std::uint64_t seq, std::string batch) override;

 private:
  int fd_;
  std::mutex mutex_;
  bool closed_ = false;
};

}  // namespace browser_host
