#include "store/day/discarding.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace store::day {

namespace {

namespace pq = platform::parquet;

// A day file has seven columns, and its footer (the schema, a few row groups of a million
// rows, the metadata and the Arrow schema) takes a few KiB; a footer past these bounds is
// refused before it costs memory.
constexpr pq::FileShape kDayShape{.max_columns = 7, .max_footer_bytes = 1u << 20};

FileIdentity identity_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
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

}  // namespace

std::expected<std::optional<Judged>, StoreError> judge(const std::filesystem::path& path) {
  auto file = platform::os::open_regular_file(path);
  if (!file) {
    if (file.error() == ENOENT) return std::nullopt;
    return std::unexpected(StoreError::io(path, file.error()));
  }
  Judged judged;
  judged.identity = identity_of(file->info);
  // The reader takes its own descriptor and closes it when the footer fails to read; this
  // one keeps the file until its discard is decided.
  judged.held = platform::os::FileDescriptor(::fcntl(file->fd.get(), F_DUPFD_CLOEXEC, 0));
  if (judged.held.get() < 0) return std::unexpected(StoreError::io(path, errno));
  auto adopted = pq::adopt_file(file->fd.release());  // owns the descriptor, also on failure
  if (!adopted) return std::unexpected(StoreError::io(path, adopted.error().os_errno));
  auto reader = pq::Reader::open(std::move(*adopted), kDayShape);
  if (!reader) {
    // A failing read of the disk, or memory running short, says nothing about the
    // content: keep the file.
    if (reader.error().kind == pq::ErrorKind::Io || reader.error().kind == pq::ErrorKind::Memory) {
      return std::unexpected(from_parquet(path, reader.error()));
    }
    return judged;  // damaged
  }
  const pq::KeyValue* entry = reader->find_key("quandrel.day");
  if (entry == nullptr || !entry->value) return judged;
  auto meta = read_day_meta(*entry->value);
  if (!meta) return judged;
  if (!*meta) {
    judged.verdict = Verdict::Keep;
    return judged;
  }
  judged.verdict = (*meta)->format_version == kFormatVersion ? Verdict::Usable : Verdict::Earlier;
  judged.day = Day{std::move(**meta), std::move(*reader), judged.identity};
  return judged;
}

namespace {

std::mutex& move_lock() {
  static std::mutex lock;
  return lock;
}

// Odd while a MoveHold is held: each holder counts it up once when it takes the lock and
// once before it lets go, so a listing between two equal even readings overlapped no move.
std::atomic<std::uint64_t> move_count = 0;

}  // namespace

MoveHold::MoveHold() : hold_(move_lock()) { move_count.fetch_add(1); }

MoveHold::~MoveHold() { move_count.fetch_add(1); }

void without_moves(const std::function<void()>& list) {
  const std::uint64_t before = move_count.load();
  if (before % 2 == 0) {
    list();
    if (move_count.load() == before) return;
  }
  // A move overlapped (or may have): list again with the moves kept waiting. Taking the
  // lock itself waits for the move under way.
  const std::lock_guard hold(move_lock());
  list();
}

std::filesystem::path aside_path(const std::filesystem::path& path) {
  return std::filesystem::path(path).replace_extension(kLeftoverExtension);
}

std::expected<bool, StoreError> discard_if_seen(const std::filesystem::path& path,
                                                const FileIdentity& seen) {
  const MoveHold hold;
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

std::expected<void, StoreError> settle_locked(const std::filesystem::path& leftover,
                                              const std::filesystem::path& path) {
  auto judged = judge(leftover);
  if (!judged) return std::unexpected(std::move(judged.error()));
  if (!*judged) return {};
  const bool sound = (*judged)->verdict != Verdict::Damaged;
  judged->reset();  // closes the file
  if (sound) return put_back(leftover, path);
  return discard(leftover);
}

}  // namespace store::day
