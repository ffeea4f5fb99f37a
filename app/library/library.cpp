/*
 * Implements the library as read-change-write cycles on one JSON file. list reads and parses the
 * file, and write serialises the list and replaces the file. save and remove take the process
 * mutex and then the cross-process change lock before they list, change and write. The file lock
 * stays held in `change` until the function returns.
 */
#include "app/library/library.h"

#include <algorithm>
#include <string>

#include "app/jsonfile/change_lock.h"
#include "app/jsonfile/owner_only.h"
#include "app/jsonfile/read_file.h"
#include "platform/unicode/text.h"

namespace quandrel_lib::library {

std::expected<Strategies, LibraryError> Library::list() const {
  auto file = jsonfile::read_file(path_, kMaxLibraryBytes);
  if (!file) {
    return std::unexpected(file_error::read_failure<LibraryTag, LibraryError>(file.error()));
  }
  if (!*file) return Strategies();
  auto strategies = engine::types::strategies_from_text(**file);
  // A parse failure returns before any write, so save and remove never overwrite a malformed file.
  if (!strategies) return std::unexpected(MalformedError{strategies.error().message()});
  return std::move(*strategies);
}

std::expected<void, LibraryError> Library::write(const Strategies& strategies) const {
  const std::string text = engine::types::strategies_to_text(strategies, /*pretty=*/true);
  if (auto written = jsonfile::write_owner_only(path_, text); !written) {
    return std::unexpected(IoError{std::move(written.error())});
  }
  return {};
}

std::expected<Strategies, LibraryError> Library::save(engine::types::StrategySpec spec) const {
  // Trimming comes before the empty check, so a name of only white space is unnamed.
  spec.name = std::string(platform::unicode::trim_white_space(spec.name));
  if (spec.name.empty()) return std::unexpected(UnnamedError{});

  // Mutex first, then the file lock, so this process's own threads wait on the mutex.
  std::lock_guard hold(lock_);
  // An empty optional, meaning the file system keeps no locks, still goes on; only an error text
  // stops the change.
  auto change = jsonfile::lock_for_change(path_);
  if (!change) return std::unexpected(IoError{std::move(change.error())});
  auto strategies = list();
  if (!strategies) return strategies;
  const auto same = std::ranges::find(*strategies, spec.name, &engine::types::StrategySpec::name);
  if (same != strategies->end()) {
    *same = std::move(spec);
  } else {
    strategies->push_back(std::move(spec));
  }
  // std::string compares as unsigned bytes (char_traits<char>::compare is memcmp), a
  // prefix first.
  std::ranges::stable_sort(*strategies, std::less<>(), &engine::types::StrategySpec::name);
  if (auto written = write(*strategies); !written) return std::unexpected(written.error());
  return strategies;
}

std::expected<Strategies, LibraryError> Library::remove(std::string_view name) const {
  std::lock_guard hold(lock_);
  auto change = jsonfile::lock_for_change(path_);
  if (!change) return std::unexpected(IoError{std::move(change.error())});
  auto strategies = list();
  if (!strategies) return strategies;
  std::erase_if(*strategies, [&](const auto& spec) { return spec.name == name; });
  if (auto written = write(*strategies); !written) return std::unexpected(written.error());
  return strategies;
}

}  // namespace quandrel_lib::library
