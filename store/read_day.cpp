#include "store/read_day.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/market/prefault.h"
#include "store/day/day_file.h"

namespace store {

namespace {

namespace pq = platform::parquet;
using engine::market::MinuteOfDay;
using engine::market::Snapshot;

constexpr std::size_t kBatchRows = 65536;
constexpr std::size_t kMinutesPerDay = 1440;
constexpr std::int32_t kNoSnapshot = -1;

// The rows of a day that a need keeps.
struct Limits {
  bool narrow = false;
  engine::market::DayNumber last_expiry = 0;
  MinuteOfDay first_minute = 0, last_minute = 0;
};

// The last expiry a read of `day` for `need` keeps when it narrows (32-bit, wrapping).
engine::market::DayNumber last_expiry(engine::market::DayNumber day, const ReadNeed& need) {
  return static_cast<engine::market::DayNumber>(static_cast<std::uint32_t>(day) +
                                                need.need.max_dte);
}

// Narrowing is on when the file covers more than the need: later expiries, or minutes
// outside its session.
Limits limits_for(engine::market::DayNumber day, const day::Day& file, const ReadNeed& need) {
  const Coverage& coverage = file.meta.coverage;
  Limits limits;
  limits.last_expiry = last_expiry(day, need);
  limits.first_minute = need.need.session_start_minute;
  limits.last_minute = need.need.session_end_minute;
  limits.narrow = coverage.expiry_horizon > limits.last_expiry ||
                  coverage.session_start_minute < limits.first_minute ||
                  coverage.session_end_minute > limits.last_minute;
  return limits;
}

// A batch of this thread kept from day to day: a fresh one would be zero-filled and
// faulted into memory again for every day. At most kBatchRows rows of seven columns.
enum class Pass { Count, Fill };
pq::Batch& scratch_batch(Pass pass) {
  thread_local pq::Batch batches[2];
  return batches[static_cast<int>(pass)];
}

StoreError mistyped(const std::filesystem::path& path, const char* column) {
  return StoreError::format(path, std::string("column ") + column + " is missing or mistyped");
}

// The columns the rows are read from, in the order they are checked.
enum Column : std::size_t { kBid, kAsk, kMinute, kExpiry, kStrike, kIsCall, kSpot, kColumns };
using ColumnIndices = std::array<std::size_t, kColumns>;

// Each column's index in the file, checked before any row is read: first that the minute
// column leads (the first pass reads it alone when it can), then every column in Column
// order.
std::expected<ColumnIndices, StoreError> find_columns(const std::filesystem::path& path,
                                                      const day::Day& day) {
  const auto columns = day.file.columns();
  if (columns.empty() || columns[0].name != "minute_et" ||
      columns[0].type != pq::ColumnType::UInt16) {
    return std::unexpected(mistyped(path, "minute_et"));
  }
  const pq::ColumnType price =
      day.meta.price_scale ? pq::ColumnType::Int32 : pq::ColumnType::Float64;
  const struct {
    const char* name;
    pq::ColumnType type;
  } wanted[kColumns] = {{"bid", price},
                        {"ask", price},
                        {"minute_et", pq::ColumnType::UInt16},
                        {"expiry", pq::ColumnType::Int32},
                        {"strike", pq::ColumnType::Float64},
                        {"is_call", pq::ColumnType::Boolean},
                        {"spot", pq::ColumnType::Float64}};
  ColumnIndices indices;
  for (std::size_t c = 0; c < kColumns; ++c) {
    const auto index = day.file.find_column(wanted[c].name, wanted[c].type);
    if (!index) return std::unexpected(mistyped(path, wanted[c].name));
    indices[c] = *index;
  }
  return indices;
}

// Counts the batch's rows that the need keeps into their minutes; answers the first minute
// that is not a time of day, if any. Narrowed, the batch holds the expiry column beside
// the minutes, and a row past the expiry limit counts for nothing: every count is then the
// number of quotes its minute's list will hold.
template <bool kNarrow>
std::optional<std::uint16_t> count_rows(const pq::Batch& batch, const Limits& limits,
                                        KeptQuotes& counts) {
  const auto& minute = std::get<std::vector<std::uint16_t>>(batch.columns[0]);
  [[maybe_unused]] const std::vector<std::int32_t>* expiry = nullptr;
  if constexpr (kNarrow) expiry = &std::get<std::vector<std::int32_t>>(batch.columns[1]);
  for (std::size_t r = 0; r < batch.num_rows; ++r) {
    const std::uint16_t m = minute[r];
    if constexpr (kNarrow) {
      if (m < limits.first_minute || m > limits.last_minute) continue;
    }
    if (m >= kMinutesPerDay) return m;
    if constexpr (kNarrow) {
      if ((*expiry)[r] > limits.last_expiry) continue;
    }
    ++counts[m];
  }
  return std::nullopt;
}

// First pass: the rows of every minute the need keeps, from the minute column alone, or
// with the expiry column beside it when narrowing; a minute that thinning drops keeps none,
// so it gets no snapshot and its rows are never decoded.
std::expected<KeptQuotes, StoreError> count_minutes(const std::filesystem::path& path,
                                                    const pq::Reader& file,
                                                    const ColumnIndices& columns,
                                                    const Limits& limits, const ReadNeed& need) {
  std::vector<std::size_t> selected = {columns[kMinute]};
  if (limits.narrow) selected.push_back(columns[kExpiry]);
  auto batches = file.batches(std::move(selected), kBatchRows);
  if (!batches) return std::unexpected(day::from_parquet(path, batches.error()));
  KeptQuotes counts{};
  pq::Batch& batch = scratch_batch(Pass::Count);
  while (true) {
    auto more = batches->next(batch);
    if (!more) return std::unexpected(day::from_parquet(path, more.error()));
    if (!*more) break;
    const auto bad = limits.narrow ? count_rows<true>(batch, limits, counts)
                                   : count_rows<false>(batch, limits, counts);
    if (bad) {
      return std::unexpected(
          StoreError::format(path, "minute " + std::to_string(*bad) + " is not a time of day"));
    }
  }
  if (need.thin) {
    const auto interval = std::max<std::uint16_t>(need.interval_minutes, 1);
    for (std::size_t m = 0; m < kMinutesPerDay; ++m) {
      const auto offset = static_cast<std::uint16_t>(m - need.need.session_start_minute);
      if (offset % interval != 0) counts[m] = 0;
    }
  }
  return counts;
}

template <bool kScaled>
void append_rows(const pq::Batch& batch, const Limits& limits, std::int32_t scale,
                 const std::array<std::int32_t, kMinutesPerDay>& slot,
                 std::vector<Snapshot>& snapshots) {
  using Price = std::conditional_t<kScaled, std::int32_t, double>;
  const auto& bid = std::get<std::vector<Price>>(batch.columns[kBid]);
  const auto& ask = std::get<std::vector<Price>>(batch.columns[kAsk]);
  const auto& minute = std::get<std::vector<std::uint16_t>>(batch.columns[kMinute]);
  const auto& expiry = std::get<std::vector<std::int32_t>>(batch.columns[kExpiry]);
  const auto& strike = std::get<std::vector<double>>(batch.columns[kStrike]);
  const auto& is_call = std::get<std::vector<std::uint8_t>>(batch.columns[kIsCall]);
  const auto& spot = std::get<std::vector<double>>(batch.columns[kSpot]);
  const double divisor = scale;
  for (std::size_t r = 0; r < batch.num_rows; ++r) {
    const std::uint16_t m = minute[r];
    if (m >= kMinutesPerDay || slot[m] == kNoSnapshot) continue;
    if (limits.narrow && expiry[r] > limits.last_expiry) continue;
    Snapshot& s = snapshots[static_cast<std::size_t>(slot[m])];
    if (s.quotes.empty()) s.spot = spot[r];
    engine::market::Quote& q = s.quotes.emplace_back();
    q.strike = strike[r];
    if constexpr (kScaled) {
      const auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(bid[r]) +
                                                 static_cast<std::uint32_t>(ask[r]));
      q.bid = static_cast<double>(bid[r]) / divisor;
      q.ask = static_cast<double>(sum) / divisor;
    } else {
      q.bid = bid[r];
      q.ask = ask[r];
    }
    q.expiry = expiry[r];
    q.right = is_call[r] ? engine::types::OptionType::Call : engine::types::OptionType::Put;
  }
}

// Second pass: every kept row into its minute's snapshot.
std::expected<void, StoreError> fill(const std::filesystem::path& path, const day::Day& day,
                                     const ColumnIndices& columns, const Limits& limits,
                                     const std::array<std::int32_t, kMinutesPerDay>& slot,
                                     std::vector<Snapshot>& snapshots) {
  const std::optional<std::int32_t> scale = day.meta.price_scale;
  auto batches =
      day.file.batches(std::vector<std::size_t>(columns.begin(), columns.end()), kBatchRows);
  if (!batches) return std::unexpected(day::from_parquet(path, batches.error()));
  pq::Batch& batch = scratch_batch(Pass::Fill);
  while (true) {
    auto more = batches->next(batch);
    if (!more) return std::unexpected(day::from_parquet(path, more.error()));
    if (!*more) return {};
    if (scale) {
      append_rows<true>(batch, limits, *scale, slot, snapshots);
    } else {
      append_rows<false>(batch, limits, 0, slot, snapshots);
    }
  }
}

}  // namespace

namespace {

std::expected<std::vector<Snapshot>, StoreError> read_rows(engine::market::DayNumber day,
                                                           const std::filesystem::path& path,
                                                           const day::Day& file,
                                                           const ReadNeed& need) {
  std::vector<Snapshot> snapshots;
  // Nothing is sized before the footer's rows (which its row groups add up to) agree with
  // the quotes the metadata counts.
  if (file.file.num_rows() != file.meta.quotes) {
    return std::unexpected(StoreError::format(
        path, "the file has a row count of " + std::to_string(file.file.num_rows()) +
                  " where its metadata counts " + std::to_string(file.meta.quotes) + " quotes"));
  }
  if (file.meta.quotes == 0) return snapshots;

  const Limits limits = limits_for(day, file, need);
  auto columns = find_columns(path, file);
  if (!columns) return std::unexpected(std::move(columns.error()));
  auto counts = count_minutes(path, file.file, *columns, limits, need);
  if (!counts) return std::unexpected(std::move(counts.error()));
  std::array<std::int32_t, kMinutesPerDay> slot;
  slot.fill(kNoSnapshot);
  // Sized by the kept rows counted, never by the metadata's claims nor by rows that the
  // limits drop: what a read reserves is what it keeps.
  std::size_t minutes = 0;
  for (const std::uint32_t quotes : *counts) minutes += quotes > 0;
  snapshots.reserve(minutes);
  for (std::size_t m = 0; m < kMinutesPerDay; ++m) {
    if ((*counts)[m] == 0) continue;
    slot[m] = static_cast<std::int32_t>(snapshots.size());
    Snapshot& s = snapshots.emplace_back();
    s.time = {day, static_cast<MinuteOfDay>(m)};
    s.rate = need.rate;
    s.dividend_yield = need.dividend_yield;
    s.quotes.reserve((*counts)[m]);
  }

  // No row kept (every one past the limits): nothing to fill.
  if (snapshots.empty()) return snapshots;
  engine::market::prefault_quote_lists(snapshots);
  if (auto filled = fill(path, file, *columns, limits, slot, snapshots); !filled) {
    return std::unexpected(std::move(filled.error()));
  }
  return snapshots;
}

}  // namespace

bool narrows_expiries(engine::market::DayNumber day, const day::Day& file, const ReadNeed& need) {
  return file.meta.coverage.expiry_horizon > last_expiry(day, need);
}

std::expected<KeptQuotes, StoreError> count_kept(engine::market::DayNumber day,
                                                 const std::filesystem::path& path,
                                                 const day::Day& file, const ReadNeed& need) {
  return memory_guarded(path, [&]() -> std::expected<KeptQuotes, StoreError> {
    auto columns = find_columns(path, file);
    if (!columns) return std::unexpected(std::move(columns.error()));
    return count_minutes(path, file.file, *columns, limits_for(day, file, need), need);
  });
}

std::expected<std::vector<Snapshot>, StoreError> read_day(engine::market::DayNumber day,
                                                          const std::filesystem::path& path,
                                                          const ReadNeed& need) {
  auto opened = day::open(path);
  if (!opened) return std::unexpected(std::move(opened.error()));
  if (!*opened) return std::vector<Snapshot>{};
  // An allocation that fails on the way (a quote list's, say) proves nothing of the file.
  auto snapshots = memory_guarded(path, [&] { return read_rows(day, path, **opened, need); });
  // A day whose rows are damaged goes as one whose footer is: the next load pulls it again.
  // Only damage discards it: a failing disk (`io`) or memory running short (`memory`)
  // leaves the file as it is.
  if (!snapshots && std::holds_alternative<FormatError>(snapshots.error())) {
    if (auto gone = day::discard_damaged(path, **opened); !gone) {
      return std::unexpected(std::move(gone.error()));
    }
  }
  return snapshots;
}

}  // namespace store
