// The native save-file dialog as the back end's export commands reach it
// (platform::ipc::SaveDialog), on GTK's file chooser.
//
// ask() blocks the calling worker while the main thread shows the dialog
// (GtkFileChooserNative, shown asynchronously: the main loop keeps running, and no nested
// loop is ever entered). Each call gets a dialog of its own, so several may be open at
// once. The dialog proposes the request's file name, offers one filter (the request's
// name, "CSV", with "*.<extension>" for each extension), shows local files only, and asks
// before replacing an existing file (GTK's default would replace it silently). Answers:
// the chosen path; nothing when the user cancels or closes the dialog; the text "the
// chosen location is not a local file" when the choice has no local path.
//
// Thread safety: ask() from any thread but the main thread (from the main thread it
// answers an error at once instead of waiting for itself).
#pragma once

#include <gtk/gtk.h>

#include <thread>

#include "platform/ipc/save_dialog.h"

namespace platform::host {

class GtkSaveDialog final : public platform::ipc::SaveDialog {
 public:
  // The dialogs are kept above `parent` (which may be null) while they are open. Built
  // on the main thread.
  explicit GtkSaveDialog(GtkWindow* parent)
      : parent_(parent), main_thread_(std::this_thread::get_id()) {}

  std::expected<std::optional<std::filesystem::path>, std::string> ask(
      const platform::ipc::SaveFileRequest& request) override;

 private:
  GtkWindow* parent_;
  std::thread::id main_thread_;
};

}  // namespace platform::host
