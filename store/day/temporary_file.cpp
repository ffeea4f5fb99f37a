#include "store/day/temporary_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>

#include "store/day/rename_into_place.h"
#include "store/directory_listing.h"

namespace store::day {

namespace {

using platform::os::FileDescriptor;

constexpr std::size_t kTokenDigits = 16;
// Names taken by chance are passed over; so many taken in a row means something else is
// wrong with the folder.
constexpr int kNamesTried = 8;

// 64 random bits from the system, as 16 lower-case hex digits.
std::expected<std::string, int> random_token() {
  std::uint64_t bits = 0;
  auto* out = reinterpret_cast<unsigned char*>(&bits);
  std::size_t got = 0;
  while (got < sizeof bits) {
    const ssize_t n = ::getrandom(out + got, sizeof bits - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    got += static_cast<std::size_t>(n);
  }
  std::string token(kTokenDigits, '0');
  for (std::size_t i = 0; i < kTokenDigits; ++i) {
    token[kTokenDigits - 1 - i] = "0123456789abcdef"[(bits >> (4 * i)) & 0xf];
  }
  return token;
}

bool is_token(std::string_view s) {
  if (s.size() != kTokenDigits) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool unchanged_for_leftover_age(const struct stat& info) {
  struct timespec now;
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  // A change time in the future (a clock set back) keeps the file until the clock passes it.
  return now.tv_sec - info.st_mtim.tv_sec >= kLeftoverAge.count();
}

}  // namespace

std::expected<TemporaryFile, TemporaryFile::Failure> TemporaryFile::create(
    const std::filesystem::path& target, std::string_view extension, mode_t mode) {
  const std::string stem = target.stem().string();
  std::filesystem::path path;
  for (int attempt = 0; attempt < kNamesTried; ++attempt) {
    auto token = random_token();
    if (!token) return std::unexpected(Failure{target, token.error()});
    path = target.parent_path() / (stem + "." + *token + "." + std::string(extension));
    FileDescriptor held(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (held.get() < 0) {
      if (errno == EEXIST) continue;  // a name taken by chance: another
      return std::unexpected(Failure{path, errno});
    }
    // Held by someone already can only mean a sweep that took a new file for a leftover
    // (a clock that jumped): it is the sweep's now, and another name is ours. A file
    // system without locks leaves the file to its age.
    if (::flock(held.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) continue;
    FileDescriptor writer(::fcntl(held.get(), F_DUPFD_CLOEXEC, 0));
    if (writer.get() < 0) {
      const int error = errno;
      ::unlink(path.c_str());
      return std::unexpected(Failure{path, error});
    }
    return TemporaryFile(std::move(path), std::move(held), std::move(writer));
  }
  return std::unexpected(Failure{path, EEXIST});
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path_(std::exchange(other.path_, {})),
      held_(std::move(other.held_)),
      writer_(std::move(other.writer_)) {}

TemporaryFile::~TemporaryFile() {
  // Removed while still held, so that no sweep meets it unheld first.
  if (!path_.empty()) ::unlink(path_.c_str());
}

std::expected<void, int> TemporaryFile::move_onto(const std::filesystem::path& target) {
  auto moved = rename_into_place(path_, target);
  if (moved) {
    path_.clear();
    held_ = FileDescriptor();
  }
  return moved;
}

std::optional<std::string_view> temporary_stem(std::string_view name, std::string_view extension) {
  if (name.size() < extension.size() + 2 || !name.ends_with(extension) ||
      name[name.size() - extension.size() - 1] != '.') {
    return std::nullopt;
  }
  std::string_view rest = name.substr(0, name.size() - extension.size() - 1);
  const std::size_t dot = rest.rfind('.');
  if (dot != std::string_view::npos && dot > 0 && is_token(rest.substr(dot + 1))) {
    rest = rest.substr(0, dot);
  }
  if (rest.empty() || rest.front() == '.') return std::nullopt;
  return rest;
}

bool sweep_leftover(const std::filesystem::path& path) {
  struct stat seen;
  if (::lstat(path.c_str(), &seen) != 0 || !S_ISREG(seen.st_mode)) return false;
  if (!unchanged_for_leftover_age(seen)) return false;
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat opened;
  if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !same_file(opened, seen)) {
    return false;
  }
  // A live writer holds its file from its first moment on (or its file is young): taking
  // the lock without waiting tells a dead writer's file. Locks the file system refuses
  // leave it too.
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return false;
  // The name still names the file judged (a writer's names are never reused).
  struct stat now;
  if (::lstat(path.c_str(), &now) != 0 || !same_file(now, opened)) return false;
  return ::unlink(path.c_str()) == 0;
}

void sweep_leftovers(const std::filesystem::path& target, std::string_view extension) {
  const std::filesystem::path dir = target.parent_path();
  auto names = list_names(dir.empty() ? std::filesystem::path(".") : dir);
  if (!names) return;
  const std::string stem = target.stem().string();
  for (const std::string& name : *names) {
    if (temporary_stem(name, extension) == stem) sweep_leftover(dir / name);
  }
}

}  // namespace store::day
