// The atomic replace step of every file the program owns: day files, strategies.json and
// data-settings.json are written to a sibling temporary file, flushed, and then moved onto
// their target by this one rename, so a reader or a crash finds the old complete file or
// the new one, never a mixture.
#pragma once

#include <expected>
#include <filesystem>

namespace store::day {

// Renames `from` onto `to`, replacing an existing target in one step. A failure that
// reports a missing file or directory (ENOENT) is answered at once; any other failure is
// retried after 50, 100, 150 and 200 ms (five attempts, 500 ms of waiting at most), and
// the last attempt's error number is the answer. It neither creates directories nor
// removes `from` after a failure. Sleeps on the calling thread; thread safe.
[[nodiscard]] std::expected<void, int> rename_into_place(const std::filesystem::path& from,
                                                         const std::filesystem::path& to);

// Flushes the directory `dir` to stable storage, so that a rename into it survives a power
// cut (a rename changes the directory, not the file). A file system that cannot flush
// directories (EINVAL) is no failure; any other is answered with its error number.
[[nodiscard]] std::expected<void, int> sync_directory(const std::filesystem::path& dir);

}  // namespace store::day
