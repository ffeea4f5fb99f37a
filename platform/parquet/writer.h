// The Parquet writer: one flat table of REQUIRED columns in, one Parquet file out.
//
// The file holds the columns in row groups of at most `row_group_rows` rows (none for a
// table without rows: the schema and metadata alone), data pages v1 of about
// `page_bytes` of values each, every page (dictionary pages too) compressed with ZSTD at
// `compression_level`. Each column chunk carries statistics (min, max and a null count of
// 0; NaN never counts as min or max); pages carry none. The footer holds the caller's
// key-value entries in the order given, then the "ARROW:schema" entry that describes the
// same columns to Arrow-based readers.
//
// Errors: Invalid when the input cannot be written as asked (no columns, unequal lengths,
// a view whose alternative is not the column's type, an empty or repeated column name,
// an encoding that does not apply to the type, a caller entry named "ARROW:schema");
// Io from write_file when the system fails to write, with errno; Memory when libzstd
// runs out of memory. Nothing is written to the descriptor before the whole file is
// encoded.
//
// Thread safety: the functions share no state; any number may run at once.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "platform/parquet/error.h"
#include "platform/parquet/types.h"

namespace platform::parquet {

struct WriteOptions {
  int compression_level = 3;
  std::size_t row_group_rows = std::size_t{1} << 20;
  std::size_t page_bytes = std::size_t{1} << 20;  // of PLAIN-sized values per data page
  // A dictionary larger than this falls back to the column's own encoding.
  std::size_t dictionary_page_bytes = std::size_t{1} << 20;
};

// The whole file. `values[i]` holds the values of `columns[i]`.
Result<std::string> encode_file(std::span<const ColumnSpec> columns,
                                std::span<const ColumnView> values,
                                std::span<const KeyValue> key_values,
                                const WriteOptions& options = {});

// encode_file, then writes the file to `fd` (borrowed; left open, not synchronised) at
// its current position.
Result<void> write_file(int fd, std::span<const ColumnSpec> columns,
                        std::span<const ColumnView> values, std::span<const KeyValue> key_values,
                        const WriteOptions& options = {});

}  // namespace platform::parquet
