// An opened file: its bytes, parsed footer and columns, after the structural checks that
// every later read relies on. Internal to the reader.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/parquet/error.h"
#include "platform/parquet/metadata.h"
#include "platform/parquet/random_access_file.h"
#include "platform/parquet/reader.h"

namespace platform::parquet {

struct FileState {
  std::unique_ptr<RandomAccessFile> file;
  format::FileMetaData metadata;
  std::vector<ColumnInfo> columns;
  // Where the footer starts: every page lies in [4, data_end).
  std::uint64_t data_end = 0;
};

// Reads and checks the footer. Format unless: the file has both magics and a footer
// within it, no longer than the shape allows; the schema is a root group whose children
// are all the columns (no more than the shape allows), each a REQUIRED or OPTIONAL leaf;
// the row counts are non-negative and add up; and every row group has one chunk per
// column, in schema order, of the column's physical type, with its values counted as the
// group's rows and its bytes inside [4, data_end) and within what its values can take.
Result<std::shared_ptr<const FileState>> read_file_structure(std::unique_ptr<RandomAccessFile> file,
                                                             const FileShape& shape);

// The byte range of a chunk's pages, checked by read_file_structure.
struct ChunkRange {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};
ChunkRange chunk_range(const format::ColumnMetaData& meta);

}  // namespace platform::parquet
