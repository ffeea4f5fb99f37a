// The Parquet reader: flat tables of UInt16, Int32, Float64 and Boolean columns, from our
// own writer or any standard one.
//
// Opening reads the footer alone (the presence checks of the cache read nothing else) and
// judges the file's structure: magic, footer length within the file and the caller's
// bound, a flat schema (of no more columns than the caller allows), row groups whose
// column chunks lie inside the file and count the rows the footer states. The footer's
// shape is judged while it is decoded, so a hostile footer costs no more than a small
// multiple of its bytes. Rows are read in batches, of a chosen subset of the columns, in
// file order.
//
// What it reads: data pages v1 and v2 and dictionary pages; the encodings PLAIN,
// PLAIN_DICTIONARY / RLE_DICTIONARY, DELTA_BINARY_PACKED (Int32, UInt16),
// BYTE_STREAM_SPLIT (Int32, UInt16, Float64) and RLE (Boolean); uncompressed and ZSTD
// chunks; REQUIRED columns and OPTIONAL ones that hold no null. A column of another
// type or annotation is listed with no type and cannot be read; any other encoding, codec,
// nesting, a null value, an unsigned 16-bit value out of range, or damage of any kind is
// a Format error when it is met. Every size, count, offset and bit width read from the
// file is checked before it is used; a page is decompressed only when it claims at most
// 256 MiB and no more than its compressed bytes can hold, so memory stays in proportion to
// the file and the batch size.
//
// Errors: Io (with errno) when the system fails to open or read the file, Format when the
// bytes are damaged or foreign, Invalid when the caller's selection is out of range,
// Memory when an allocation fails (libzstd's, or a std::bad_alloc of opening or of a
// batch, which never leaves the reader): only Format says anything of the file.
//
// Lifetime and thread safety: a Reader is a cheap handle to the open file and its parsed
// footer, shared by copies of it and by its BatchReaders (the file stays open while any of
// them lives). Its const functions may be called from several threads at once; each
// BatchReader is used by one thread at a time.
//
// Memory: the buffers of column chunks and decompressed pages are kept by the thread that
// read them for its next reads (at most 16 buffers of at most 8 MiB each, 32 MiB in all
// per thread), so that reading file after file does not map fresh memory for each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/parquet/error.h"
#include "platform/parquet/random_access_file.h"
#include "platform/parquet/types.h"

namespace platform::parquet {

struct ColumnInfo {
  std::string name;
  std::optional<ColumnType> type;  // absent: a type this reader does not read
  bool optional = false;           // OPTIONAL in the file (it may hold no null all the same)
};

// Rows of the selected columns; columns[i] holds the values of the i-th selected column,
// each with num_rows values.
struct Batch {
  std::size_t num_rows = 0;
  std::vector<ColumnValues> columns;
};

struct FileState;
class ColumnChunkReader;

class BatchReader {
 public:
  BatchReader(BatchReader&&) noexcept;
  BatchReader& operator=(BatchReader&&) noexcept;
  ~BatchReader();

  // Fills `batch` with the next batch_size rows (fewer at the end of the file), reusing
  // its buffers. Answers false, with an empty batch, once every row has been read. After
  // an error the batch is left empty and the reader is spent: further calls answer the
  // same error.
  Result<bool> next(Batch& batch);

 private:
  friend class Reader;
  BatchReader(std::shared_ptr<const FileState> file, std::vector<std::size_t> columns,
              std::size_t batch_size);
  Result<void> open_row_group();
  Result<bool> read_next(Batch& batch);
  // Spends the reader on `e`, leaving `batch` empty.
  Result<bool> fail(Batch& batch, Error e);

  std::shared_ptr<const FileState> file_;
  std::vector<std::size_t> columns_;
  std::size_t batch_size_;
  std::size_t next_row_group_ = 0;
  std::uint64_t rows_left_in_group_ = 0;
  std::uint64_t rows_read_ = 0;
  std::vector<std::unique_ptr<ColumnChunkReader>> chunks_;
  std::optional<Error> failed_;
};

class Reader {
 public:
  // Opens a file and reads its footer, refusing (Format) a footer that cannot describe a
  // file of `shape` as soon as that shows. See the header comment for the other errors.
  static Result<Reader> open(const std::filesystem::path& path, const FileShape& shape = {});
  static Result<Reader> open(std::unique_ptr<RandomAccessFile> file, const FileShape& shape = {});

  std::uint64_t num_rows() const;
  std::span<const ColumnInfo> columns() const;
  // The footer's key-value entries, in file order.
  std::span<const KeyValue> key_values() const;
  // The first entry with this key, if any.
  const KeyValue* find_key(std::string_view key) const;
  // The index of the first column named `name`, if it has type `type`; nothing when no
  // column has the name or its type differs.
  std::optional<std::size_t> find_column(std::string_view name, ColumnType type) const;

  // Reads the columns with these indices (in this order, a column may repeat) in batches
  // of `batch_size` rows. Invalid for an index out of range, a column without a type, or
  // a batch size of 0. Nothing is read before the first next().
  Result<BatchReader> batches(std::vector<std::size_t> columns, std::size_t batch_size) const;

 private:
  explicit Reader(std::shared_ptr<const FileState> file) : file_(std::move(file)) {}
  std::shared_ptr<const FileState> file_;
};

}  // namespace platform::parquet
