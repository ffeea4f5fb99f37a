// Writing an export where the user chooses: the only part of the CSV export that touches
// the platform or the disk.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_error.h"
#include "platform/ipc/save_dialog.h"

namespace quandrel_lib {

// Asks `dialog` for a place to save `text` (the proposed file name, and the one filter
// "CSV" with the extension "csv"; the platform's defaults for everything else), blocking
// until the user answers, then writes the text there:
//   - dismissed: nothing, and no file is created or changed;
//   - a choice that is not a local file path: kind "save" with the dialog's text;
//   - otherwise the file is opened for writing, created (mode 0666 less the file-creation
//     mask) or truncated in place, the whole text written and the file closed, with no
//     temporary file, rename or flush to stable storage; a failure to open, write or
//     close it (a write-back failure reported at close) is kind "save" with the system's
//     text, and what was written before the failure stays in the file;
//   - success: the path written, as UTF-8 text (ill-formed bytes as U+FFFD).
// Runs on a worker of the blocking pool, never on the host's main thread (which shows the
// dialog); several calls may wait at once, each for its own dialog.
std::expected<std::optional<std::string>, app_error::Save> save_csv_via_dialog(
    platform::ipc::SaveDialog& dialog, std::string_view proposed_name, std::string_view text);

}  // namespace quandrel_lib
