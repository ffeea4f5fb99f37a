/*
 * Writes one day as a Parquet file. The rows are counted and a price scale is chosen from all the
 * quotes. Every quote is then scattered once into column vectors at its row_positions slot. A
 * seven-column schema is described, with prices either as scaled Int32 (bid, then ask minus bid)
 * or as plain Float64. The day is written through a TemporaryFile in a fixed order: write, fsync,
 * close, rename onto the target, then fsync the directory. Any early return destroys `file`, which
 * removes the temporary file.
 */
#include "store/day/write_day.h"

#include <errno.h>
#include <unistd.h>

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "platform/os/regular_file.h"
#include "store/day/day_file.h"
#include "store/day/price_scale.h"
#include "store/day/rename_into_place.h"
#include "store/day/row_order.h"
#include "store/day/temporary_file.h"

namespace store::day {

namespace {

namespace pq = platform::parquet;
using engine::market::Snapshot;

// The day's seven columns, built once in file order.
struct Columns {
  std::vector<std::uint16_t> minute;
  std::vector<std::int32_t> expiry;
  std::vector<double> strike;
  // Holds 0 or 1 per row; it is written out as the Boolean column.
  std::vector<std::uint8_t> is_call;
  // ask_spread holds ask minus bid, not the ask. These vectors are sized only when a scale was
  // chosen, and bid and ask only when none was, so the other pair stays empty.
  std::vector<std::int32_t> bid_scaled, ask_spread;  // scaled prices
  std::vector<double> bid, ask;                      // float prices
  std::vector<double> spot;
};

Columns build_columns(std::span<const Snapshot* const> snapshots, std::size_t rows,
                      std::optional<std::int32_t> scale) {
  // Positions are computed before any column is filled. The loops below must visit rows snapshot
  // by snapshot and quote by quote, as row_positions numbers them.
  const std::vector<std::uint32_t> positions = row_positions(snapshots);
  Columns c;
  c.minute.resize(rows);
  c.expiry.resize(rows);
  c.strike.resize(rows);
  c.is_call.resize(rows);
  c.spot.resize(rows);
  if (scale) {
    c.bid_scaled.resize(rows);
    c.ask_spread.resize(rows);
  } else {
    c.bid.resize(rows);
    c.ask.resize(rows);
  }
  std::size_t row = 0;
  for (const Snapshot* s : snapshots) {
    for (const engine::market::Quote& q : s->quotes) {
      const std::uint32_t p = positions[row++];
      c.minute[p] = s->time.minute_et;
      c.expiry[p] = q.expiry;
      c.strike[p] = q.strike;
      c.is_call[p] = q.right == engine::types::OptionType::Call;
      // Spot and minute belong to the snapshot, so every quote of one bar repeats them.
      c.spot[p] = s->spot;
      if (scale) {
        // Every price passed at this scale, so both fit 32 bits; the spread wraps.
        const auto bid = static_cast<std::uint32_t>(scaled_price(q.bid, *scale));
        const auto ask = static_cast<std::uint32_t>(scaled_price(q.ask, *scale));
        c.bid_scaled[p] = static_cast<std::int32_t>(bid);
        // The subtraction is done on unsigned values and then cast back. For example, a scaled bid
        // of 1000 and ask of 1025 give 25, while an ask of 1000 under a bid of 1025 gives -25.
        c.ask_spread[p] = static_cast<std::int32_t>(ask - bid);
      } else {
        c.bid[p] = q.bid;
        c.ask[p] = q.ask;
      }
    }
  }
  return c;
}

}  // namespace

std::expected<void, StoreError> write_day(const std::filesystem::path& path, DayMeta meta,
                                          std::span<const Snapshot* const> snapshots,
                                          const pq::WriteOptions& layout) {
  std::size_t rows = 0;
  for (const Snapshot* s : snapshots) rows += s->quotes.size();
  // Checked only in debug builds; row_positions needs fewer than 2^32 rows.
  assert(rows == meta.quotes && rows < UINT32_MAX);

  // The scale must be set before `meta` is turned into JSON below, so the file's metadata records
  // the scale actually used.
  meta.price_scale = choose_price_scale(snapshots);
  const bool scaled = meta.price_scale.has_value();
  const Columns c = build_columns(snapshots, rows, meta.price_scale);

  const pq::ColumnType price_type = scaled ? pq::ColumnType::Int32 : pq::ColumnType::Float64;
  const pq::Encoding price_encoding =
      scaled ? pq::Encoding::DeltaBinaryPacked : pq::Encoding::ByteStreamSplit;
  const pq::ColumnSpec specs[] = {
      {"minute_et", pq::ColumnType::UInt16, pq::Encoding::Plain, false},
      {"expiry", pq::ColumnType::Int32, pq::Encoding::Plain, true},
      {"strike", pq::ColumnType::Float64, pq::Encoding::Plain, true},
      {"is_call", pq::ColumnType::Boolean, pq::Encoding::Plain, true},
      {"bid", price_type, price_encoding, false},
      {"ask", price_type, price_encoding, false},
      {"spot", pq::ColumnType::Float64, pq::Encoding::Plain, false},
  };
  auto price = [&](const std::vector<std::int32_t>& ints,
                   const std::vector<double>& floats) -> pq::ColumnView {
    if (scaled) return std::span<const std::int32_t>(ints);
    return std::span<const double>(floats);
  };
  // Each entry must match `specs` one for one. In a scaled file, the column named "ask" holds the
  // spread.
  const pq::ColumnView values[] = {
      std::span<const std::uint16_t>(c.minute),
      std::span<const std::int32_t>(c.expiry),
      std::span<const double>(c.strike),
      std::span<const std::uint8_t>(c.is_call),
      price(c.bid_scaled, c.bid),
      price(c.ask_spread, c.ask),
      std::span<const double>(c.spot),
  };
  const pq::KeyValue metadata[] = {{"quandrel.day", platform::json::to_text(meta)}};
  pq::WriteOptions options = layout;
  // This overrides whatever compression level `layout` carried.
  options.compression_level = 3;

  // 0666 is reduced by the process's file-creation mask.
  auto file = TemporaryFile::create(path, kWritingExtension, 0666);
  if (!file) return std::unexpected(StoreError::io(file.error().path, file.error().error));
  const std::filesystem::path& temporary = file->path();
  // `fd` owns the writer's descriptor and closes it on any early return; `file` keeps its own
  // descriptor, and with it the lock, until the move.
  platform::os::FileDescriptor fd(file->release_descriptor());
  // Every way out before the day is in place removes the temporary file (`file`).
  if (auto w = pq::write_file(fd.get(), specs, values, metadata, options); !w) {
    return std::unexpected(from_parquet(temporary, w.error()));
  }
  // The data must reach stable storage before the rename. Otherwise a power cut could leave the
  // new name on an incomplete file.
  if (::fsync(fd.get()) != 0) return std::unexpected(StoreError::io(temporary, errno));
  // release() stops `fd` from closing the descriptor a second time, and a failing close is
  // reported instead of dropped.
  if (::close(fd.release()) != 0) return std::unexpected(StoreError::io(temporary, errno));
  if (auto r = file->move_onto(path); !r) return std::unexpected(StoreError::io(path, r.error()));
  // The day is in place; flushing its directory keeps it there through a power cut.
  const std::filesystem::path dir = path.parent_path();
  if (auto synced = sync_directory(dir); !synced) {
    // The new day is already in place when this fails; only its survival of a power cut is in
    // doubt.
    return std::unexpected(StoreError::io(dir, synced.error()));
  }
  return {};
}

}  // namespace store::day
