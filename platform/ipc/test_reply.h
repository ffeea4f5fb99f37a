// Test support for the IPC pieces: a Reply that records how it was settled, and a Request
// built around it. Header-only; used by this folder's tests alone.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ipc/request.h"

namespace platform::ipc::testing {

struct Settled {
  std::mutex mutex;
  int calls = 0;
  std::optional<bool> ok;
  std::string json;
};

class RecordingReply final : public Reply {
 public:
  explicit RecordingReply(std::shared_ptr<Settled> settled) : settled_(std::move(settled)) {}
  void resolve(std::string json) override { settle(true, std::move(json)); }
  void reject(std::string json) override { settle(false, std::move(json)); }

 private:
  void settle(bool ok, std::string json) {
    std::lock_guard lock(settled_->mutex);
    if (settled_->calls++ == 0) {
      settled_->ok = ok;
      settled_->json = std::move(json);
    }
  }
  std::shared_ptr<Settled> settled_;
};

// A request for `command` whose answer lands in the returned Settled.
inline std::pair<Request, std::shared_ptr<Settled>> recorded_request(std::string command,
                                                                     std::string arguments = "{}") {
  auto settled = std::make_shared<Settled>();
  return {Request{std::move(command), std::move(arguments),
                  std::make_unique<RecordingReply>(settled), nullptr},
          settled};
}

}  // namespace platform::ipc::testing
