// The strategy library: the strategies the user has saved, in strategies.json in the
// application data directory, as a JSON array of strategies (engine::types::StrategySpec)
// written pretty-printed and owner-only (app/jsonfile/owner_only.h).
//
// Nothing is kept in memory: every call reads the file anew and every change rewrites it
// whole. A missing file is an empty library. The key of an entry is its name, compared
// byte for byte (letter case, white space and Unicode normalisation all count); saving
// stores a name trimmed of white space, names read from the file are taken as they stand.
// A file that does not read as a list of strategies is "malformed" for every call, and is
// never overwritten: the user's hand-edited file is not lost.
//
// Thread safety: every member may be called from any thread. Saving and deleting hold the
// library lock and then the file's change lock (strategies.lock beside it, shared with
// every other process, app/jsonfile/change_lock.h) from before they read the file until
// their write has ended, successfully or not, so no change is lost, in this process or
// another; listing takes no lock (the file is replaced by one rename, so it reads the
// library before or after a concurrent change). No other lock is taken while they are held.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

#include "app/library/library_error.h"
#include "engine/types/strategy_spec.h"

namespace quandrel_lib::library {

using Strategies = std::vector<engine::types::StrategySpec>;

// The largest library file read: 64 MiB, some forty thousand strategies. A larger one
// would cost its size in memory and more to parse before any answer.
inline constexpr std::uint64_t kMaxLibraryBytes = std::uint64_t{64} << 20;

class Library {
 public:
  // `path` is strategies.json (which need not exist, nor its directory).
  explicit Library(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& path() const { return path_; }

  // The strategies in file order. A missing file (or directory on its path) is the empty
  // list; a file of more than kMaxLibraryBytes is "too_large", refused in bounded memory
  // and left as it is; another failure to read it is "io"; content that is not one JSON
  // array of strategies (an empty file, a byte-order mark, an element the strategy reader
  // refuses, anything but white space after the array) is "malformed" with the reader's
  // message and the line and column where it stopped. Nothing is skipped or repaired.
  [[nodiscard]] std::expected<Strategies, LibraryError> list() const;

  // Writes `strategies` in their order as the whole library; "io" on failure, the file
  // then holding the library as it was. Callers that read first hold the library lock.
  [[nodiscard]] std::expected<void, LibraryError> write(const Strategies& strategies) const;

  // save_strategy: the strategy's name trimmed of Unicode white space at both ends (an
  // empty one is "unnamed", and nothing is read or written); under the lock, the first
  // entry of that name replaced (a second one, which only a hand-edited file holds, stays)
  // or the strategy appended, the list sorted by the names' bytes (stable, a prefix
  // first) and written. Answers the sorted list; errors those of list() and write().
  [[nodiscard]] std::expected<Strategies, LibraryError> save(
      engine::types::StrategySpec spec) const;

  // delete_strategy: under the lock, every entry named exactly `name` (not trimmed; an
  // empty name is not refused) removed, the others keeping their order, and the rest
  // written always, also when nothing was removed (a missing file is then created
  // holding "[]"). Answers the remaining list; errors those of list() and write().
  [[nodiscard]] std::expected<Strategies, LibraryError> remove(std::string_view name) const;

 private:
  const std::filesystem::path path_;
  mutable std::mutex lock_;  // guards no data: orders the read-change-write cycles
};

}  // namespace quandrel_lib::library
