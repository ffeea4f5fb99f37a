/*
 * Replaces a target file whole through an owner-only temporary sibling. It makes the target's
 * folders, sweeps stale temporaries, then writes, flushes and closes the new file through
 * WrittenFile. Only then does it rename the file onto the target and flush the directory. Each
 * step's failure ends the call with the system's text.
 */
#include "app/jsonfile/owner_only.h"

#include <system_error>

#include "app/jsonfile/written_file.h"
#include "platform/os/os_error.h"
#include "store/day/rename_into_place.h"
#include "store/day/temporary_file.h"

namespace quandrel_lib::jsonfile {
namespace {

// The suffix of this writer's temporary names, and the one the sweep looks for.
constexpr std::string_view kSavingExtension = "saving";

std::unexpected<std::string> failure(int error) {
  return std::unexpected(platform::os::error_text(error));
}

}  // namespace

std::expected<void, std::string> write_owner_only(const std::filesystem::path& target,
                                                  std::string_view text) {
  const std::filesystem::path dir = target.parent_path();
  if (!dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // A file standing where a folder should be fails here, for example "Not a directory (os error
    // 20)".
    if (ec) return failure(ec.value());
  }

  store::day::sweep_leftovers(target, kSavingExtension);
  auto temporary = store::day::TemporaryFile::create(target, kSavingExtension, 0600);
  if (!temporary) return failure(temporary.error().error);
  // Every way out before the rename removes the temporary file (`temporary`).
  WrittenFile file(temporary->release_descriptor());
  if (auto written = file.write_all(text); !written) return written;
  if (auto synced = file.sync(); !synced) return synced;
  if (auto closed = file.close(); !closed) return closed;

  // The target is replaced only once the temporary file is written, synced and closed, so any
  // failure above leaves it untouched.
  if (auto renamed = temporary->move_onto(target); !renamed) return failure(renamed.error());
  if (auto synced = store::day::sync_directory(dir); !synced) return failure(synced.error());
  return {};
}

}  // namespace quandrel_lib::jsonfile
