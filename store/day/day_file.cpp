#include "store/day/day_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>

namespace store::day {

namespace {

namespace pq = platform::parquet;

// A day file has seven columns, and its footer (the schema, a few row groups of a million
// rows, the metadata and the Arrow schema) takes a few KiB; a footer past these bounds is
// refused before it costs memory.
constexpr pq::FileShape kDayShape{.max_columns = 7, .max_footer_bytes = 1u << 20};

constexpr std::string_view kLeftoverExtension = ".discarding";

enum class Outcome { Usable, Keep, Damaged };

struct Opened {
  Outcome outcome = Outcome::Damaged;
  std::optional<Day> day;
  FileIdentity identity{};
};

FileIdentity identity_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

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
  opened.identity = identity_of(info);
  auto file = pq::adopt_file(fd);  // owns fd from here on, also on failure
  if (!file) return std::unexpected(StoreError::io(path, file.error().os_errno));
  auto reader = pq::Reader::open(std::move(*file), kDayShape);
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
  opened.day = Day{std::move(**meta), std::move(*reader), opened.identity};
  return opened;
}

// Discarding moves a file aside under one name per day, so the moves of this process are
// taken one at a time: two threads must not move different files onto the same name.
std::mutex& discard_lock() {
  static std::mutex lock;
  return lock;
}

std::filesystem::path aside_path(const std::filesystem::path& path) {
  return std::filesystem::path(path).replace_extension(kLeftoverExtension);
}

// Moves `from` onto `to` unless `to` exists (then `from` is deleted, the newer file
// winning). `from` already gone is no error.
std::expected<void, StoreError> put_back(const std::filesystem::path& from,
                                         const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return {};
  }
  if (errno == ENOENT) return {};
  if (errno != EEXIST) return std::unexpected(StoreError::io(to, errno));
  return discard(from);
}

// Settles `leftover`, the day `path` moved aside. REQUIRES: discard_lock() is held.
std::expected<void, StoreError> settle_locked(const std::filesystem::path& leftover,
                                              const std::filesystem::path& path) {
  auto opened = open_once(leftover);
  if (!opened) return std::unexpected(std::move(opened.error()));
  if (!*opened) return {};
  const bool sound = (*opened)->outcome != Outcome::Damaged;
  opened->reset();  // closes the file
  if (sound) return put_back(leftover, path);
  return discard(leftover);
}

// Deletes the damaged file `seen` from `path`. A writer may rename a fresh day onto the
// path at any moment, so the file there is first moved aside (readers look only at
// "*.parquet") and only then looked at: the damaged file is deleted; a fresh one is moved
// back, unless a still newer day has arrived, which wins. A kill in between leaves the
// file aside for settle_leftover. Answers whether the path no longer holds `seen`'s damage:
// false asks to open it again.
std::expected<bool, StoreError> discard_if_seen(const std::filesystem::path& path,
                                                const FileIdentity& seen) {
  const std::lock_guard hold(discard_lock());
  const std::filesystem::path aside = aside_path(path);
  if (::rename(path.c_str(), aside.c_str()) != 0) {
    if (errno == ENOENT) return true;
    return std::unexpected(StoreError::io(path, errno));
  }
  struct stat moved;
  if (::stat(aside.c_str(), &moved) != 0) {
    // Another process took it meanwhile: look at the path again.
    if (errno == ENOENT) return false;
    return std::unexpected(StoreError::io(aside, errno));
  }
  const FileIdentity found = identity_of(moved);
  if (found.device == seen.device && found.inode == seen.inode) {
    if (auto gone = discard(aside); !gone) return std::unexpected(std::move(gone.error()));
    return true;
  }
  if (auto back = put_back(aside, path); !back) return std::unexpected(std::move(back.error()));
  return false;
}

}  // namespace

std::expected<std::optional<Day>, StoreError> open(const std::filesystem::path& path) {
  const std::filesystem::path aside = aside_path(path);
  struct stat info;
  if (::lstat(aside.c_str(), &info) == 0) {
    const std::lock_guard hold(discard_lock());
    if (auto settled = settle_locked(aside, path); !settled) {
      return std::unexpected(std::move(settled.error()));
    }
  }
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

std::expected<void, StoreError> discard_damaged(const std::filesystem::path& path, const Day& day) {
  auto gone = discard_if_seen(path, day.identity);
  if (!gone) return std::unexpected(std::move(gone.error()));
  return {};
}

bool is_leftover_name(const std::string& name) {
  // A stem first: ".discarding" alone names no day.
  return name.find('.') != 0 && name.ends_with(kLeftoverExtension);
}

std::expected<void, StoreError> settle_leftover(const std::filesystem::path& leftover) {
  const std::string name = leftover.filename().string();
  const std::filesystem::path path =
      leftover.parent_path() / (name.substr(0, name.find('.')) + ".parquet");
  const std::lock_guard hold(discard_lock());
  return settle_locked(leftover, path);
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
