// The browser test host's save dialog: no window to show one in, so it answers what the
// test chose last (a path, or "dismissed"); until the test chooses, it is dismissed.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/ipc/save_dialog.h"

namespace browser_host {

class SaveDialogStub final : public platform::ipc::SaveDialog {
 public:
  void answer_with(std::optional<std::filesystem::path> path) {
    std::lock_guard lock(mutex_);
    path_ = std::move(path);
  }

  std::expected<std::optional<std::filesystem::path>, std::string> ask(
      const platform::ipc::SaveFileRequest&) override {
    std::lock_guard lock(mutex_);
    return path_;
  }

 private:
  std::mutex mutex_;
  std::optional<std::filesystem::path> path_;
};

}  // namespace browser_host
