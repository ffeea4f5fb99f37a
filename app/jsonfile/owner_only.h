// The write procedure of the application's own JSON files (strategies.json and
// data-settings.json): the whole file is replaced at once, owner-only.
//
// The new text goes to a sibling temporary file of this writer's own, named from the
// target's stem, a random token and "saving" (strategies.<16 hex digits>.saving,
// data-settings.<16 hex digits>.saving), made new and exclusive with mode 0600 and held
// while it is written (store::day::TemporaryFile: a name that is taken is never opened or
// followed), is flushed to stable storage and takes the target's place by one rename
// (store::day::rename_into_place), after which the directory is flushed too, so that a
// write that has answered survives a power cut. A reader, or a crash at any moment, finds
// the complete old file or the complete new one. Temporary files of the target that
// writers killed on the way left behind (and the one fixed name "<stem>.saving" of earlier
// versions) are swept first, once old and unheld (store::day::sweep_leftovers).
//
// Failures are texts (written_file.h): the system's description with " (os error N)", or
// "failed to write whole buffer". Callers report them as their error kind "io".
//
// Thread safety: no lock is taken. Writers of one target at once, in any processes, each
// succeed with a temporary file of their own, and the last to rename wins; callers that
// read, change and write a file keep one change at a time themselves.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quandrel_lib::jsonfile {

// Replaces `target` with `text` (the value's complete JSON text, built by the caller
// before anything touches the disk), in this order; the first failure ends it:
//   1. create the target's parent directory and its missing ancestors (mode 0777 less the
//      file-creation mask);
//   2. sweep the target's leftover temporary files, then make its own
//      (store::day::TemporaryFile);
//   3. write the whole text; 4. fsync it; 5. close it (a failed close is a failure; after
//      a failure of 3 or 4 the file is closed first);
//   6. rename it onto the target, up to five times (store::day::rename_into_place: given up
//      at once when the temporary file or its directory is missing);
//   7. fsync the target's directory, so the rename is on stable storage. A file system
//      that cannot sync directories at all (EINVAL) is no failure; any other failure is
//      reported, the new file being in place then but maybe not durable.
// Up to step 6 every failure leaves the target exactly as it was, and removes the
// temporary file.
[[nodiscard]] std::expected<void, std::string> write_owner_only(const std::filesystem::path& target,
                                                                std::string_view text);

}  // namespace quandrel_lib::jsonfile
