// The column types, column specs and column data that the Parquet writer takes and the
// reader gives back. A file is a flat table of named columns of these types; the day
// file of the chain cache is one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace platform::parquet {

// The value types, by their Arrow names. On disk (the standard Arrow mapping):
//  UInt16  -> INT32 annotated as unsigned 16-bit (logical INTEGER(16, false), UINT_16);
//  Int32   -> INT32 (no annotation, or a signed 32-bit one when another writer adds it);
//  Float64 -> DOUBLE;
//  Boolean -> BOOLEAN.
enum class ColumnType : std::uint8_t { UInt16, Int32, Float64, Boolean };

// Encodings of the pages that are not dictionary-encoded.
//  Plain: every type.
//  DeltaBinaryPacked: UInt16 and Int32.
//  ByteStreamSplit: Float64.
enum class Encoding : std::uint8_t { Plain, DeltaBinaryPacked, ByteStreamSplit };

// How the writer stores one column. With `dictionary` on (the default), a column chunk is
// a dictionary page plus RLE_DICTIONARY data pages while its distinct values fit the
// dictionary size limit, and falls back to `encoding` when they do not; with it off,
// every page uses `encoding`. Boolean columns are never dictionary-encoded (there is
// nothing to gain), whatever the switch says.
struct ColumnSpec {
  std::string name;
  ColumnType type = ColumnType::Int32;
  Encoding encoding = Encoding::Plain;
  bool dictionary = true;
};

// A key-value entry of the footer. Parquet allows a key without a value.
struct KeyValue {
  std::string key;
  std::optional<std::string> value;
  friend bool operator==(const KeyValue&, const KeyValue&) = default;
};

// One column's values handed to the writer, borrowed for the length of the call. The
// alternative must match the column's type, in ColumnType order; a Boolean is one byte,
// zero for false and anything else for true.
using ColumnView = std::variant<std::span<const std::uint16_t>, std::span<const std::int32_t>,
                                std::span<const double>, std::span<const std::uint8_t>>;

// One column's values given back by the reader, alternatives in ColumnType order; a
// Boolean is one byte, 0 or 1.
using ColumnValues = std::variant<std::vector<std::uint16_t>, std::vector<std::int32_t>,
                                  std::vector<double>, std::vector<std::uint8_t>>;

inline ColumnType type_of(const ColumnValues& values) {
  return static_cast<ColumnType>(values.index());
}

inline std::size_t size_of(const ColumnView& view) {
  return std::visit([](const auto& span) { return span.size(); }, view);
}

// What a reader's caller accepts of a file, judged while the footer is decoded, so that a
// footer that cannot describe such a file is refused as soon as that shows, before its
// entries cost memory.
struct FileShape {
  // The most columns a file may have.
  std::size_t max_columns = SIZE_MAX;
  // The longest footer accepted; a longer one is refused before it is read.
  std::uint32_t max_footer_bytes = std::uint32_t{64} << 20;
};

const char* to_string(ColumnType type);

}  // namespace platform::parquet
