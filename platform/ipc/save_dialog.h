// The native save-file dialog, as the back end's export commands reach it. The desktop
// host shows GTK's dialog on the main thread; the browser test host answers a path chosen
// by the test.
//
// Thread safety: ask() may be called from any thread but the host's main thread (it
// blocks until the user answers, and the main thread must keep running the dialog);
// several calls may be pending at once, each waiting for its own dialog.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::ipc {

struct SaveFileRequest {
  std::string proposed_name;            // "trades.csv"
  std::string filter_name;              // "CSV"
  std::vector<std::string> extensions;  // {"csv"}
};

class SaveDialog {
 public:
  virtual ~SaveDialog() = default;

  // The chosen local path; nothing when the user dismissed the dialog; or the text of why
  // the choice cannot be used (a location that is not a local file).
  virtual std::expected<std::optional<std::filesystem::path>, std::string> ask(
      const SaveFileRequest& request) = 0;
};

}  // namespace platform::ipc
