// Encodes one column chunk: its pages (a dictionary page and RLE_DICTIONARY data pages,
// or data pages of the column's encoding), each ZSTD-compressed behind its page header,
// and the chunk's metadata with its statistics. Internal to the writer.
#pragma once

#include <cstddef>
#include <string>

#include "platform/parquet/error.h"
#include "platform/parquet/metadata.h"
#include "platform/parquet/types.h"
#include "platform/parquet/writer.h"
#include "platform/parquet/zstd_codec.h"

namespace platform::parquet {

// Appends the chunk of rows [begin, end) of `values` to `out`, whose size is the chunk's
// offset in the file. REQUIRES: `values` matches `column` (the writer checks it).
Result<format::ColumnChunk> write_column_chunk(const ColumnSpec& column, const ColumnView& values,
                                               std::size_t begin, std::size_t end,
                                               const WriteOptions& options,
                                               ZstdCompressor& compressor, std::string& out);

// The Parquet physical type that stores a column type.
format::PhysicalType physical_type(ColumnType type);

}  // namespace platform::parquet
