/*
 * Implements the cache commands over a store::Store opened at the state's store root. Usage is one
 * walk of the store. A clear removes one series folder under the load lock and then walks the
 * store again. Store errors reach the caller as the AppError kind "store" unchanged.
 */
#include "app/cache/cache_commands.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "store/store.h"

namespace quandrel_lib {

namespace {

// Opens a fresh Store on each call.
std::expected<CacheUsage, AppError> usage_of(const std::filesystem::path& root) {
  auto usage = store::Store(root).usage();
  if (!usage) return std::unexpected(AppError(std::move(usage.error())));
  return std::move(*usage);
}

}  // namespace

std::expected<CacheUsage, AppError> cache_usage(const commands::Context& context) {
  const auto root = context.state.store_root;
  return usage_of(*root);
}

std::expected<CacheUsage, AppError> clear_cached_series(const commands::Context& context,
                                                        const store::SeriesKey& key) {
  const auto root = context.state.store_root;
  auto dir = key.dir(*root);
  if (!dir) return std::unexpected(AppError(std::move(dir.error())));
  const auto load_lock = context.state.load_lock;
  const std::lock_guard after_loads(*load_lock);
  std::error_code failure;
  std::filesystem::remove_all(*dir, failure);
  // A folder already missing counts as cleared.
  if (failure && failure != std::errc::no_such_file_or_directory) {
    return std::unexpected(AppError(store::StoreError::io(*dir, failure.value())));
  }
  return usage_of(*root);
}

}  // namespace quandrel_lib
