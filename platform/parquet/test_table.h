// Test support for the Parquet tests (header only, never part of the library): a table
// that owns its columns, and reading a whole file back into one.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/parquet/reader.h"
#include "platform/parquet/writer.h"

namespace platform::parquet::test {

// specs[i] describes values[i]. Each values entry is a variant holding a vector of that column's
// element type. Nothing here checks that counts or lengths agree; encode_file rejects mismatches.
struct Table {
  std::vector<ColumnSpec> specs;
  std::vector<ColumnValues> values;

  // The spans borrow values' storage, so they stay valid only while the table lives and its
  // vectors are not resized.
  std::vector<ColumnView> views() const {
    std::vector<ColumnView> out;
    for (const ColumnValues& v : values) {
      out.push_back(std::visit([](const auto& x) -> ColumnView { return std::span(x); }, v));
    }
    return out;
  }
  std::size_t rows() const {
    // The row count is taken from the first column and is zero for a table without columns.
    return values.empty() ? 0 : std::visit([](const auto& x) { return x.size(); }, values[0]);
  }
  // By default no user key-values are written and WriteOptions keeps its defaults.
  Result<std::string> encode(std::span<const KeyValue> kv = {}, const WriteOptions& o = {}) const {
    return encode_file(specs, views(), kv, o);
  }
};

// Equal values, doubles compared by their bits (so -0.0 differs from 0.0, NaN equals itself).
inline bool same_bits(const ColumnValues& a, const ColumnValues& b) {
  // Different variant indices mean different element types, so the columns cannot be equal.
  if (a.index() != b.index()) return false;
  return std::visit(
      [&](const auto& x) {
        const auto& y = std::get<std::decay_t<decltype(x)>>(b);
        // memcmp covers size times the element size in bytes. Boolean columns are single bytes, so
        // any two stored byte values must match exactly.
        return x.size() == y.size() &&
               std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0;
      },
      a);
}

// Every row of the given columns, read in batches of `batch_size`.
inline Result<std::vector<ColumnValues>> read_columns(const Reader& reader,
                                                      std::vector<std::size_t> columns,
                                                      std::size_t batch_size = 65536) {
  auto batches = reader.batches(columns, batch_size);
  if (!batches) return std::unexpected(batches.error());
  std::vector<ColumnValues> out;
  Batch batch;
  while (true) {
    auto more = batches->next(batch);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    // Every batch must respect the requested cap; a larger one is reported as an Invalid error
    // instead of being merged.
    if (batch.num_rows > batch_size) return std::unexpected(Error::invalid("batch too large"));
    // The first batch fixes each column's element type by copying. Later batches are appended per
    // column, and std::get throws bad_variant_access if a batch changes a column's type.
    if (out.empty())
      out = batch.columns;
    else {
      for (std::size_t i = 0; i < out.size(); ++i) {
        std::visit(
            [&](auto& target) {
              const auto& more_values = std::get<std::decay_t<decltype(target)>>(batch.columns[i]);
              target.insert(target.end(), more_values.begin(), more_values.end());
            },
            out[i]);
      }
    }
  }
  // When no batch arrives, empty vectors are built from the reader's column types. The result then
  // compares equal under same_bits to a table without rows.
  if (out.empty()) {  // no rows: empty columns of the right types
    for (std::size_t c : columns) {
      switch (*reader.columns()[c].type) {
        case ColumnType::UInt16:
          out.emplace_back(std::vector<std::uint16_t>());
          break;
        case ColumnType::Int32:
          out.emplace_back(std::vector<std::int32_t>());
          break;
        case ColumnType::Float64:
          out.emplace_back(std::vector<double>());
          break;
        case ColumnType::Boolean:
          out.emplace_back(std::vector<std::uint8_t>());
          break;
      }
    }
  }
  return out;
}

inline Result<std::vector<ColumnValues>> read_all(const Reader& reader,
                                                  std::size_t batch_size = 65536) {
  std::vector<std::size_t> all;
  // Requesting indices 0 to n-1 reads every column in file order.
  for (std::size_t i = 0; i < reader.columns().size(); ++i) all.push_back(i);
  return read_columns(reader, all, batch_size);
}

inline Result<Reader> open_bytes(std::string bytes) {
  // The string is moved into an in-memory file, so the reader reads the bytes without touching
  // disk.
  return Reader::open(memory_file(std::move(bytes)));
}

// The day file's columns with its writer settings: dictionaries off for the prices,
// the minute and the spot; DELTA_BINARY_PACKED for the scaled prices.
inline std::vector<ColumnSpec> day_file_specs() {
  // Entries given only a name and a type take ColumnSpec's default encoding and dictionary
  // setting.
  return {{"minute_et", ColumnType::UInt16, Encoding::Plain, false},
          {"expiry", ColumnType::Int32},
          {"strike", ColumnType::Float64},
          {"is_call", ColumnType::Boolean},
          {"bid", ColumnType::Int32, Encoding::DeltaBinaryPacked, false},
          {"ask", ColumnType::Int32, Encoding::DeltaBinaryPacked, false},
          {"spot", ColumnType::Float64, Encoding::Plain, false}};
}

// A table of every column type, each in several encodings, with the values that break
// careless encoders: extremes, runs, -0.0, NaN, infinities, subnormals.
inline Table mixed_table(std::size_t rows, std::uint32_t seed = 1) {
  // A fixed seed makes the same rows and seed produce the same table on every run.
  std::mt19937 rng(seed);
  std::vector<std::uint16_t> u16(rows);
  std::vector<std::int32_t> i32(rows), small(rows);
  std::vector<double> f64(rows), price(rows);
  std::vector<std::uint8_t> flag(rows);
  // Every 61st row takes the next special value in turn. Row 0 gets 0.0, row 61 gets -0.0, and so
  // on through the infinities, NaN, the smallest subnormal and the largest finite double. Row 427
  // starts over at 0.0.
  const double specials[] = {
      0.0, -0.0, 1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0, 4.9e-324, 1.7976931348623157e308};
  for (std::size_t i = 0; i < rows; ++i) {
    // Every 97th row holds 65535. The others step through 570 to 960 in runs of 13 equal values;
    // for example, i = 26 gives 572.
    u16[i] = i % 97 == 0 ? 65535 : static_cast<std::uint16_t>(570 + (i / 13) % 391);
    // Every 89th row alternates between the extremes: i = 0 gives INT32_MAX and i = 89 gives
    // INT32_MIN. All other rows take a random 32-bit value.
    i32[i] = i % 89 == 0 ? (i % 2 ? INT32_MIN : INT32_MAX) : static_cast<std::int32_t>(rng());
    // The values run from 20000 to 20029 in runs of 50, giving only 30 distinct values, so a
    // dictionary of them stays small.
    small[i] = 20000 + static_cast<std::int32_t>((i / 50) % 30);
    // A random 32-bit integer scaled by 2^-16 lies in [0, 65536) and has a fractional part.
    f64[i] = i % 61 == 0 ? specials[(i / 61) % 7] : std::ldexp(static_cast<double>(rng()), -16);
    // Prices run from 4000 to 4995 in steps of 5, in runs of 7, giving 200 distinct values.
    price[i] = 4000.0 + 5.0 * static_cast<double>((i / 7) % 200);
    // Flags come in runs of three: 0, 0, 0, 1, 1, 1.
    flag[i] = (i / 3) % 2;
  }
  Table t;
  // The tests address columns by these positions: 0 is u16_plain, 4 i32_dict, 5 i32_fallback, 7
  // f64_split, 8 f64_dict and 9 flag.
  t.specs = {{"u16_plain", ColumnType::UInt16, Encoding::Plain, false},
             {"u16_delta", ColumnType::UInt16, Encoding::DeltaBinaryPacked, false},
             {"u16_dict", ColumnType::UInt16, Encoding::Plain, true},
             {"i32_delta", ColumnType::Int32, Encoding::DeltaBinaryPacked, false},
             {"i32_dict", ColumnType::Int32, Encoding::Plain, true},
             {"i32_fallback", ColumnType::Int32, Encoding::DeltaBinaryPacked, true},
             {"f64_plain", ColumnType::Float64, Encoding::Plain, false},
             {"f64_split", ColumnType::Float64, Encoding::ByteStreamSplit, false},
             {"f64_dict", ColumnType::Float64, Encoding::Plain, true},
             {"flag", ColumnType::Boolean, Encoding::Plain, true}};
  // The same vectors feed several encodings, so every encoding is checked against identical input.
  // The random i32 values make i32_fallback's dictionary overflow.
  t.values = {u16, u16, u16, i32, small, i32, f64, f64, price, flag};
  return t;
}

}  // namespace platform::parquet::test
