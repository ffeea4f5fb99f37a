// The write procedure of the application's own JSON files (strategies.json and
// data-settings.json): the whole file is replaced at once, owner-only.
//
// The new text goes to a sibling temporary file (the target with its extension replaced by
// "saving": strategies.saving, data-settings.saving; "saving" is added to a name without
// one) created with mode 0600, is flushed to stable storage and takes the target's place
// by one rename (store::day::rename_into_place), after which the directory is flushed
// too, so that a write that has answered survives a power cut. A reader, or a crash at any
// moment, finds the complete old file or the complete new one.
//
// Failures are texts (written_file.h): the system's description with " (os error N)", or
// "failed to write whole buffer". Callers report them as their error kind "io".
//
// Thread safety: no lock is taken. Callers make sure that one target has one writer at a
// time (the library lock, the settings lock); two writers would share the temporary file.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/jsonfile/written_file.h"

namespace quandrel_lib::jsonfile {

// The temporary sibling of `target`: its extension replaced by "saving".
std::filesystem::path temporary_path(const std::filesystem::path& target);

// Removes whatever non-directory is at `path` (ignoring every failure, a missing file
// included), then creates the file anew for writing with mode 0600, less the process's
// file-creation mask. The creation is exclusive and follows no symbolic link, so a file or
// link planted at the path between the removal and the open is never written through: the
// open then fails ("File exists (os error 17)", "Too many levels of symbolic links ...").
[[nodiscard]] std::expected<WrittenFile, std::string> create_owner_only(
    const std::filesystem::path& path);

// Replaces `target` with `text` (the value's complete JSON text, built by the caller
// before anything touches the disk), in this order; the first failure ends it:
//   1. create the target's parent directory and its missing ancestors (mode 0777 less the
//      file-creation mask);
//   2. create the temporary file (create_owner_only);
//   3. write the whole text; 4. fsync it; 5. close it (a failed close is a failure; after
//      a failure of 3 or 4 the file is closed first);
//   6. rename it onto the target, up to five times (store::day::rename_into_place: given up
//      at once when the temporary file or its directory is missing);
//   7. fsync the target's directory, so the rename is on stable storage. A file system
//      that cannot sync directories at all (EINVAL) is no failure; any other failure is
//      reported, the new file being in place then but maybe not durable.
// Up to step 6 every failure leaves the target exactly as it was; the temporary file may
// stay until the next write of the same target removes it.
[[nodiscard]] std::expected<void, std::string> write_owner_only(const std::filesystem::path& target,
                                                                std::string_view text);

}  // namespace quandrel_lib::jsonfile
