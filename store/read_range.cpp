// The window read back from the cache, one day per item of a parallel job, and what it
// will hold, from the footers or, where an expiry limit drops rows, the read's own count.
#include <algorithm>
#include <cmath>
#include <new>

#include "platform/pool/pool.h"
#include "store/day/day_file.h"
#include "store/read_day.h"
#include "store/store.h"

namespace store {

namespace {

constexpr std::uint64_t kMinutesPerDay = 1440;

// The minutes from first to last that a read keeps: every one, or with thinning those a
// whole number of intervals after the session start (16-bit arithmetic, as the read).
std::uint64_t kept_minutes(std::uint16_t first, std::uint16_t last, const ReadNeed& need) {
  if (first > last) return 0;
  if (!need.thin) return std::uint64_t{last} - first + 1;
  const auto interval = std::max<std::uint16_t>(need.interval_minutes, 1);
  std::uint64_t kept = 0;
  for (std::uint32_t m = first; m <= last; ++m) {
    kept += static_cast<std::uint16_t>(m - need.need.session_start_minute) % interval == 0;
  }
  return kept;
}

// The size of one day's read from the quotes it keeps, minute by minute.
ReadSize kept_size(const KeptQuotes& kept) {
  ReadSize size{.files = 1};
  for (const std::uint32_t quotes : kept) {
    size.bars += quotes > 0;
    size.quotes += quotes;
  }
  return size;
}

std::expected<ReadSize, StoreError> day_size(const DayPath& d, const ReadNeed& need) {
  auto opened = day::open(d.path);
  if (!opened) return std::unexpected(std::move(opened.error()));
  if (!*opened || (*opened)->file.num_rows() == 0) return ReadSize{};
  const day::Day& file = **opened;
  // An expiry limit keeps rows the footer cannot tell: the read's own count says. Rows
  // that fail to count (damaged) count whole, from the footer, and the read that finds
  // them so discards the file; a failing disk or memory running short is answered.
  if (narrows_expiries(d.day, file, need)) {
    auto kept = count_kept(d.day, d.path, file, need);
    if (kept) return kept_size(*kept);
    if (!std::holds_alternative<FormatError>(kept.error())) {
      return std::unexpected(std::move(kept.error()));
    }
  }
  const std::uint64_t rows = file.file.num_rows();
  const std::uint64_t bars =
      std::clamp<std::uint64_t>(file.meta.bars, 1, std::min(rows, kMinutesPerDay));
  // The rows lie within the file's session; the read keeps those within the need's too.
  const Coverage& coverage = file.meta.coverage;
  const auto first = std::max(coverage.session_start_minute, need.need.session_start_minute);
  const auto last = std::min<std::uint16_t>(
      std::min(coverage.session_end_minute, need.need.session_end_minute), kMinutesPerDay - 1);
  const std::uint64_t kept_bars = std::min(bars, kept_minutes(first, last, need));
  const auto kept_rows = static_cast<std::uint64_t>(std::ceil(
      static_cast<double>(rows) * static_cast<double>(kept_bars) / static_cast<double>(bars)));
  return ReadSize{.files = 1, .bars = kept_bars, .quotes = std::min(rows, kept_rows)};
}

}  // namespace

std::expected<std::vector<std::vector<engine::market::Snapshot>>, StoreError> Store::read_range_at(
    std::span<const DayPath> days, const ReadNeed& need, const std::atomic<bool>* stop) const {
  if (days.empty()) return {};
  // Each day answers memory running short for its own file; the job's own allocations are
  // the series folder's, named once the job's memory is given back.
  try {
    return platform::pool::map(
        days,
        [&](const DayPath& d) -> std::expected<std::vector<engine::market::Snapshot>, StoreError> {
          if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            return std::vector<engine::market::Snapshot>{};
          }
          return read_day(d.day, d.path, need);
        });
  } catch (const std::bad_alloc&) {
    return std::unexpected(StoreError::memory(days.front().path.parent_path(), "out of memory"));
  }
}

std::expected<ReadSize, StoreError> Store::read_size(std::span<const DayPath> days,
                                                     const ReadNeed& need) const {
  auto sizes = platform::pool::map(days, [&](const DayPath& d) { return day_size(d, need); });
  if (!sizes) return std::unexpected(std::move(sizes.error()));
  ReadSize total;
  for (const ReadSize& size : *sizes) {
    total.files += size.files;
    total.bars += size.bars;
    total.quotes += size.quotes;
  }
  return total;
}

}  // namespace store
