// Fetched days into day files, one day per item of a parallel job.
#include <algorithm>

#include "platform/pool/pool.h"
#include "store/day/write_day.h"
#include "store/store.h"

namespace store {

namespace {

using engine::market::DayNumber;
using engine::market::MinuteOfDay;
using engine::market::Snapshot;

// A day after the cutoff (today, still trading) is kept only once its last bar has come.
bool is_complete(std::span<const Snapshot* const> sorted, const Coverage& coverage,
                 std::uint16_t interval) {
  // With no bars there is no last bar to check, so an empty day after the cutoff is never written.
  if (sorted.empty()) return false;
  const auto start = coverage.session_start_minute, end = coverage.session_end_minute;
  // An interval of 0 counts as 1, which also keeps the modulo below from dividing by zero.
  const auto step = std::max<std::uint16_t>(interval, 1);
  // The last bar is the session end less the part of the session that no whole step covers. For
  // example, with 570 to 958 in 15-minute steps, 388 mod 15 is 13, so the last bar is 945.
  const auto last_bar = static_cast<MinuteOfDay>(
      end - static_cast<MinuteOfDay>(static_cast<MinuteOfDay>(end - start) % step));
  // Needs the bars sorted ascending by minute, so only the latest bar is compared.
  return sorted.back()->time.minute_et >= last_bar;
}

}  // namespace

std::expected<std::vector<DayNumber>, StoreError> Store::write_range(
    const SeriesKey& key, const std::string& underlying, DayNumber first, DayNumber last,
    const Coverage& coverage, DayNumber cutoff, std::span<const Snapshot> snapshots) const {
  const auto dir = key.dir(root_);
  if (!dir) return std::unexpected(dir.error());
  std::vector<std::vector<const Snapshot*>> buckets;
  // One bucket per day from first to last inclusive, indexed by day minus first; 64-bit arithmetic
  // keeps the count from overflowing. A range with first after last has no buckets and gives an
  // empty result.
  if (first <= last) buckets.resize(static_cast<std::size_t>(std::int64_t{last} - first + 1));
  for (const Snapshot& s : snapshots) {
    // Snapshots of days outside the range are dropped, which also keeps the bucket index in
    // bounds.
    if (s.time.date < first || s.time.date > last) continue;
    buckets[static_cast<std::size_t>(std::int64_t{s.time.date} - first)].push_back(&s);
  }

  // Each item answers whether its day was written.
  auto written = platform::pool::map_range(
      buckets.size(), [&](std::size_t i) -> std::expected<bool, StoreError> {
        const auto day = static_cast<DayNumber>(std::int64_t{first} + static_cast<std::int64_t>(i));
        std::vector<const Snapshot*>& bucket = buckets[i];
        // Sorted before the completeness check, which reads the last element, and before writing,
        // so the file's bars run by minute.
        std::ranges::sort(bucket, {}, [](const Snapshot* s) { return s->time.minute_et; });
        // A day up to the cutoff is written even when incomplete or empty, as a file of zero bars.
        if (day > cutoff && !is_complete(bucket, coverage, key.interval_minutes)) return false;
        day::DayMeta meta{.date = day,
                          .option_root = key.option_root,
                          .underlying = underlying,
                          .interval_minutes = key.interval_minutes,
                          .coverage = coverage,
                          .bars = bucket.size(),
                          .quotes = 0,
                          .price_scale = std::nullopt};
        for (const Snapshot* s : bucket) meta.quotes += s->quotes.size();
        if (auto w = day::write_day(*dir / day_file_name(day), std::move(meta), bucket); !w) {
          return std::unexpected(std::move(w.error()));
        }
        return true;
      });
  // One failing day makes the whole call return that error instead of the list.
  if (!written) return std::unexpected(std::move(written.error()));
  std::vector<DayNumber> days;
  // Only written days are listed, ascending, since the items keep the buckets' order.
  for (std::size_t i = 0; i < written->size(); ++i) {
    if ((*written)[i])
      days.push_back(static_cast<DayNumber>(std::int64_t{first} + static_cast<std::int64_t>(i)));
  }
  return days;
}

}  // namespace store
