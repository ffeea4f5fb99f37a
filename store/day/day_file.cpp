#include "store/day/day_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace store::day {

namespace {

namespace pq = platform::parquet;

struct Identity {
  dev_t device;
  ino_t inode;
};

enum class Outcome { Usable, Keep, Damaged };

struct Opened {
  Outcome outcome = Outcome::Damaged;
  std::optional<Day> day;
  Identity identity{};
};

// Opens `path` once. Nothing when it does not exist.
std::expected<std::optional<Opened>, StoreError> open_once(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(StoreError::io(path, errno));
  }
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return std::unexpected(StoreError::io(path, error));
  }
  Opened opened;
  opened.identity = {info.st_dev, info.st_ino};
  auto file = pq::adopt_file(fd);  // owns fd from here on, also on failure
  if (!file) return std::unexpected(StoreError::io(path, file.error().os_errno));
  auto reader = pq::Reader::open(std::move(*file));
  if (!reader) {
    // A failing read of the disk says nothing about the content: keep the file.
    if (reader.error().kind == pq::ErrorKind::Io) {
      return std::unexpected(from_parquet(path, reader.error()));
    }
    return opened;  // damaged
  }
  const pq::KeyValue* entry = reader->find_key("quandrel.day");
  if (entry == nullptr || !entry->value) return opened;
  auto meta = read_day_meta(*entry->value);
  if (!meta) return opened;
  if (!*meta) {
    opened.outcome = Outcome::Keep;
    return opened;
  }
  opened.outcome = Outcome::Usable;
  opened.day = Day{std::move(**meta), std::move(*reader)};
  return opened;
}

// Deletes the damaged file `seen` from `path`. A writer may rename a fresh day onto the
// path at any moment, so the file there is first moved aside under a name of this call's
// own (readers look only at "*.parquet") and only then looked at: the damaged file is
// deleted; a fresh one is moved back, unless a still newer day has arrived, which wins.
// Answers whether the path no longer holds `seen`'s damage: false asks to open it again.
std::expected<bool, StoreError> discard_if_seen(const std::filesystem::path& path,
                                                const Identity& seen) {
  static std::atomic<std::uint64_t> calls{0};
  std::filesystem::path aside = path;
  aside.replace_extension(std::to_string(::getpid()) + "-" + std::to_string(calls++) +
                          ".discarding");
  if (::rename(path.c_str(), aside.c_str()) != 0) {
    if (errno == ENOENT) return true;
    return std::unexpected(StoreError::io(path, errno));
  }
  struct stat moved;
  if (::stat(aside.c_str(), &moved) != 0) return std::unexpected(StoreError::io(aside, errno));
  if (moved.st_dev == seen.device && moved.st_ino == seen.inode) {
    if (auto gone = discard(aside); !gone) return std::unexpected(std::move(gone.error()));
    return true;
  }
  if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EEXIST) return std::unexpected(StoreError::io(path, errno));
    if (auto gone = discard(aside); !gone) return std::unexpected(std::move(gone.error()));
  }
  return false;
}

}  // namespace

std::expected<std::optional<Day>, StoreError> open(const std::filesystem::path& path) {
  // A writer may rename a fresh day onto this path between our open and the deletion of a
  // damaged file; the fresh file must survive, so it is opened in turn. Each turn needs a
  // new rename by a writer, and loads write a day at most once, so a few turns suffice.
  constexpr int kTurns = 4;
  for (int turn = 0; turn < kTurns; ++turn) {
    auto opened = open_once(path);
    if (!opened) return std::unexpected(std::move(opened.error()));
    if (!*opened) return std::nullopt;
    if ((*opened)->outcome == Outcome::Usable) return std::move((*opened)->day);
    if ((*opened)->outcome == Outcome::Keep) return std::nullopt;

    auto gone = discard_if_seen(path, (*opened)->identity);
    if (!gone) return std::unexpected(std::move(gone.error()));
    if (*gone) return std::nullopt;
  }
  return std::nullopt;
}

StoreError from_parquet(const std::filesystem::path& path, const pq::Error& e) {
  if (e.kind == pq::ErrorKind::Io) return StoreError::io(path, e.os_errno);
  return StoreError::format(path, e.message);
}

std::expected<void, StoreError> discard(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(StoreError::io(path, errno));
  }
  return {};
}

}  // namespace store::day
