/*
 * Opens a file into a shared FileState and answers footer queries and batched reads from it.
 * Reader and each BatchReader hold the same FileState through shared_ptr. A BatchReader walks row
 * groups in file order and opens one ColumnChunkReader per selected column for the current group.
 * It asks every chunk for the same number of rows, written at the same offset of its batch column.
 * std::bad_alloc is caught at the public entry points and turned into a Memory error. Any error
 * spends the BatchReader.
 */
#include "platform/parquet/reader.h"

#include "platform/parquet/column_chunk_reader.h"
#include "platform/parquet/file_structure.h"

namespace platform::parquet {

namespace {

// The variant alternative returned must sit at the index equal to the ColumnType value, since
// read_next compares index() with that value. Boolean falls through to a vector of uint8_t.
ColumnValues empty_values(ColumnType type) {
  switch (type) {
    case ColumnType::UInt16:
      return std::vector<std::uint16_t>();
    case ColumnType::Int32:
      return std::vector<std::int32_t>();
    case ColumnType::Float64:
      return std::vector<double>();
    case ColumnType::Boolean:
      break;
  }
  return std::vector<std::uint8_t>();
}

// What an allocation that fails inside the library answers (it lets no std::bad_alloc out).
Error out_of_memory() { return Error::memory("out of memory"); }

}  // namespace

// --- Reader ---

Result<Reader> Reader::open(const std::filesystem::path& path, const FileShape& shape) {
  // Catches allocations that fail while opening, for example building the message of an open
  // error.
  try {
    auto file = open_file(path);
    if (!file) return std::unexpected(file.error());
    return open(std::move(*file), shape);
  } catch (const std::bad_alloc&) {
    return std::unexpected(out_of_memory());
  }
}

Result<Reader> Reader::open(std::unique_ptr<RandomAccessFile> file, const FileShape& shape) {
  try {
    auto state = read_file_structure(std::move(file), shape);
    if (!state) return std::unexpected(state.error());
    return Reader(std::move(*state));
  } catch (const std::bad_alloc&) {
    return std::unexpected(out_of_memory());
  }
}

std::uint64_t Reader::num_rows() const {
  return static_cast<std::uint64_t>(file_->metadata.num_rows);
}

std::span<const ColumnInfo> Reader::columns() const { return file_->columns; }

std::span<const KeyValue> Reader::key_values() const { return file_->metadata.key_value_metadata; }

const KeyValue* Reader::find_key(std::string_view key) const {
  for (const KeyValue& kv : file_->metadata.key_value_metadata) {
    if (kv.key == key) return &kv;
  }
  return nullptr;
}

// The first column with the name decides. A later column of the same name and the right type is
// never considered.
std::optional<std::size_t> Reader::find_column(std::string_view name, ColumnType type) const {
  for (std::size_t i = 0; i < file_->columns.size(); ++i) {
    if (file_->columns[i].name == name) {
      if (file_->columns[i].type != type) return std::nullopt;
      return i;
    }
  }
  return std::nullopt;
}

Result<BatchReader> Reader::batches(std::vector<std::size_t> columns,
                                    std::size_t batch_size) const {
  // Every index is checked before the BatchReader exists, so nothing is read for a bad selection.
  if (batch_size == 0) return std::unexpected(Error::invalid("batch size of 0"));
  for (std::size_t c : columns) {
    if (c >= file_->columns.size()) return std::unexpected(Error::invalid("no such column"));
    if (!file_->columns[c].type) {
      return std::unexpected(Error::invalid("column " + file_->columns[c].name +
                                            " has a type this reader cannot read"));
    }
  }
  return BatchReader(file_, std::move(columns), batch_size);
}

// --- BatchReader ---

BatchReader::BatchReader(std::shared_ptr<const FileState> file, std::vector<std::size_t> columns,
                         std::size_t batch_size)
    : file_(std::move(file)), columns_(std::move(columns)), batch_size_(batch_size) {}

BatchReader::BatchReader(BatchReader&&) noexcept = default;
BatchReader& BatchReader::operator=(BatchReader&&) noexcept = default;
BatchReader::~BatchReader() = default;

// Row groups of zero rows are skipped. Running out of groups means the footer's row count exceeds
// the rows of its groups, because read_next calls this only while rows are still wanted.
// next_row_group_ advances only after every chunk opened.
Result<void> BatchReader::open_row_group() {
  const auto& groups = file_->metadata.row_groups;
  while (next_row_group_ < groups.size() && groups[next_row_group_].num_rows == 0) {
    ++next_row_group_;
  }
  if (next_row_group_ == groups.size()) {
    return std::unexpected(Error::format("row groups end before the file's rows"));
  }
  chunks_.clear();
  for (std::size_t c : columns_) {
    auto chunk = ColumnChunkReader::open(*file_, next_row_group_, c);
    if (!chunk) return std::unexpected(chunk.error());
    chunks_.push_back(std::move(*chunk));
  }
  rows_left_in_group_ = static_cast<std::uint64_t>(groups[next_row_group_].num_rows);
  ++next_row_group_;
  return {};
}

Result<bool> BatchReader::next(Batch& batch) {
  // An earlier error is sticky: every later call answers it again without reading.
  if (failed_) return std::unexpected(*failed_);
  try {
    return read_next(batch);
  } catch (const std::bad_alloc&) {
    return fail(batch, out_of_memory());
  }
}

// Every column vector is cleared, while its capacity stays for reuse.
Result<bool> BatchReader::fail(Batch& batch, Error e) {
  failed_ = std::move(e);
  for (ColumnValues& values : batch.columns) {
    std::visit([](auto& v) { v.clear(); }, values);
  }
  return std::unexpected(*failed_);
}

Result<bool> BatchReader::read_next(Batch& batch) {
  // rows_read_ never exceeds total, since each batch adds at most total - rows_read_. With batch
  // size 1000 and 2500 rows, the third call wants 500 and the fourth wants 0.
  const std::uint64_t total = static_cast<std::uint64_t>(file_->metadata.num_rows);
  // At most the caller's batch size, whatever the footer claims.
  const auto wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(batch_size_, total - rows_read_));
  // Sized once per batch: a reused batch of the same size is neither cleared nor
  // zero-filled, as the chunks overwrite every value.
  batch.columns.resize(columns_.size());
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const ColumnType type = *file_->columns[columns_[i]].type;
    // Only a column whose type differs gets a fresh vector. A matching one keeps its capacity.
    if (batch.columns[i].index() != static_cast<std::size_t>(type)) {
      batch.columns[i] = empty_values(type);
    }
    std::visit([&](auto& values) { values.resize(wanted); }, batch.columns[i]);
  }
  batch.num_rows = 0;
  // A batch may span row groups. With 1000 wanted and groups of 600, the loop reads 600, opens the
  // next group, then reads 400.
  while (batch.num_rows < wanted) {
    if (rows_left_in_group_ == 0) {
      if (auto ok = open_row_group(); !ok) return fail(batch, ok.error());
    }
    const auto n = static_cast<std::size_t>(
        std::min<std::uint64_t>(wanted - batch.num_rows, rows_left_in_group_));
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
      // Each chunk writes its n values starting at index batch.num_rows of its own column.
      if (auto ok = chunks_[i]->read(n, batch.columns[i], batch.num_rows); !ok) {
        return fail(batch, ok.error());
      }
    }
    batch.num_rows += n;
    rows_left_in_group_ -= n;
  }
  rows_read_ += batch.num_rows;
  // False only when no rows were wanted, that is, every row had already been read.
  return batch.num_rows > 0;
}

}  // namespace platform::parquet
