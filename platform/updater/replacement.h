// A new program written beside the installed one and then put in its place in one step,
// so the installed program is either the old one or the whole new one, never a mix.
//
// begin() creates a temporary file in the installed program's folder (mode 0600, named
// ".<program>.update-XXXXXX", six random letters and digits) and holds an advisory lock
// (flock) on it for as long as the replacement lives; write() appends to it; commit()
// flushes it to stable storage, makes it 0755, renames it over the installed program and
// flushes the folder (best effort: the rename has happened by then). Until the rename the
// installed program is untouched, and a replacement destroyed uncommitted (or whose commit
// failed) removes its temporary file.
//
// A download that was killed (kill -9, a crash, a power cut) leaves its temporary file
// behind. sweep_leftovers removes every such file that no live process holds: the lock
// tells a leftover from a download under way in this process or another. begin() sweeps
// first, and the updater sweeps when the program starts (updater_plugin.h).
//
// Failures are "cannot <what> <path>: <the system's text>". Not thread safe: one thread
// owns a replacement.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace platform::updater {

// Removes the temporary files of replacements of `installed` that no live process holds.
// Best effort: what cannot be removed stays, and nothing is reported. Thread safe.
void sweep_leftovers(const std::filesystem::path& installed);

class Replacement {
 public:
  static std::expected<Replacement, std::string> begin(const std::filesystem::path& installed);

  Replacement(Replacement&& other) noexcept;
  Replacement& operator=(Replacement&&) = delete;
  Replacement(const Replacement&) = delete;
  ~Replacement();

  std::expected<void, std::string> write(std::span<const std::byte> bytes);
  std::expected<void, std::string> commit();

  const std::filesystem::path& temporary_path() const { return temporary_; }

 private:
  Replacement(std::filesystem::path installed, std::filesystem::path temporary, int fd)
      : installed_(std::move(installed)), temporary_(std::move(temporary)), fd_(fd) {}
  void discard();

  std::filesystem::path installed_;
  std::filesystem::path temporary_;
  int fd_ = -1;  // -1 once committed or discarded
};

}  // namespace platform::updater
