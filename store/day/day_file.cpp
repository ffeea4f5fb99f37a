#include "store/day/day_file.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "store/day/discarding.h"

namespace store::day {

namespace {

// Settles what lies aside of the day `path`: nothing when there is nothing to settle, or
// the reason it cannot be settled. REQUIRES: a MoveHold is held.
std::optional<StoreError> settle_aside(const std::filesystem::path& aside,
                                       const std::filesystem::path& path) {
  auto settled = settle_locked(aside, path);
  if (settled) return std::nullopt;
  return std::move(settled.error());
}

bool something_at(const std::filesystem::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

std::expected<std::optional<Day>, StoreError> open_file(const std::filesystem::path& path,
                                                        Formats formats) {
  const std::filesystem::path aside = aside_path(path);
  // A writer may rename a fresh day onto this path between our open and the deletion of a
  // damaged file; the fresh file must survive, so it is opened in turn. Each turn needs a
  // new rename by a writer, and loads write a day at most once, so a few turns suffice.
  constexpr int kTurns = 4;
  for (int turn = 0; turn < kTurns; ++turn) {
    auto judged = judge(path);
    if (!judged) return std::unexpected(std::move(judged.error()));
    // A file aside was left by a killed discard, or is a newer day that a discard of this
    // process has moved aside for a moment (discard_if_seen): an empty path may be either.
    // Once any discard of this process has ended, what is aside is settled; a day back at
    // the path is opened in the next turn. What cannot be settled (not a regular file,
    // say) stands in the way of no usable day at the path: it is reported only when the
    // path holds none, and nothing at the path is discarded beside it.
    std::optional<StoreError> leftover;
    struct stat info;
    if (!*judged || ::lstat(aside.c_str(), &info) == 0) {
      const MoveHold hold;
      leftover = settle_aside(aside, path);
      if (!*judged && something_at(path)) continue;
    }
    if (!*judged) {
      if (leftover) return std::unexpected(std::move(*leftover));
      return std::nullopt;
    }
    const Verdict verdict = (*judged)->verdict;
    if (verdict == Verdict::Usable ||
        (verdict == Verdict::Earlier && formats == Formats::Earlier)) {
      return std::move((*judged)->day);
    }
    if (leftover) return std::unexpected(std::move(*leftover));
    if (verdict != Verdict::Damaged) return std::nullopt;

    auto gone = discard_if_seen(path, (*judged)->identity);
    if (!gone) return std::unexpected(std::move(gone.error()));
    if (*gone) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::expected<std::optional<Day>, StoreError> open(const std::filesystem::path& path,
                                                   Formats formats) {
  // An allocation that fails while the file is judged (its metadata's, say) proves nothing
  // of the file: it stays, and the day is answered as memory running short.
  return memory_guarded(path, [&] { return open_file(path, formats); });
}

std::expected<void, StoreError> discard_damaged(const std::filesystem::path& path, const Day& day) {
  auto gone = discard_if_seen(path, day.identity);  // `day` holds its file open
  if (!gone) return std::unexpected(std::move(gone.error()));
  return {};
}

bool is_leftover_name(const std::string& name) {
  // A stem first: ".discarding" alone names no day.
  return name.find('.') != 0 && name.ends_with(kLeftoverExtension);
}

std::filesystem::path leftover_day(const std::filesystem::path& leftover) {
  const std::string name = leftover.filename().string();
  return leftover.parent_path() / (name.substr(0, name.find('.')) + ".parquet");
}

std::expected<void, StoreError> settle_leftover(const std::filesystem::path& leftover) {
  const MoveHold hold;
  return settle_locked(leftover, leftover_day(leftover));
}

StoreError from_parquet(const std::filesystem::path& path, const platform::parquet::Error& e) {
  if (e.kind == platform::parquet::ErrorKind::Io) return StoreError::io(path, e.os_errno);
  if (e.kind == platform::parquet::ErrorKind::Memory) return StoreError::memory(path, e.message);
  return StoreError::format(path, e.message);
}

std::expected<void, StoreError> discard(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(StoreError::io(path, errno));
  }
  return {};
}

}  // namespace store::day
