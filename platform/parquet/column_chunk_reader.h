// Reads the values of one column chunk, page by page, checking every page header, size
// and count against the chunk and the row group. Internal to the reader.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/parquet/error.h"
#include "platform/parquet/file_structure.h"
#include "platform/parquet/types.h"

namespace platform::parquet {

class ColumnChunkReader {
 public:
  virtual ~ColumnChunkReader() = default;

  // Reads the bytes of the chunk of `column` in row group `group`. REQUIRES: the column
  // has a type. Io when the read fails; Format for a codec other than none or ZSTD.
  static Result<std::unique_ptr<ColumnChunkReader>> open(const FileState& file, std::size_t group,
                                                         std::size_t column);

  // Writes the next `count` values over out[at] .. out[at + count - 1]. REQUIRES: `out`
  // holds the column's type and at least at + count values (the caller sizes its buffers
  // once, so that they are neither zero-filled nor grown per page). Format when the pages
  // are damaged, hold a null, or end before the chunk's values; Memory when libzstd runs
  // out of memory.
  virtual Result<void> read(std::size_t count, ColumnValues& out, std::size_t at) = 0;
};

}  // namespace platform::parquet
