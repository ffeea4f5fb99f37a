/*
 * Opens a Parquet file by reading its leading magic and its 8-byte tail, which holds the footer
 * length and the trailing magic. It then reads the footer and decodes it, capped by the FileShape
 * limits, and checks it in two steps: check_schema builds the ColumnInfo list, and
 * check_row_groups checks each chunk's counts, types and byte range against data_end. A FileState
 * is built only after every step passes, so later reads can rely on these checks without repeating
 * them.
 */
#include "platform/parquet/file_structure.h"

#include <cstring>
#include <string>

#include "platform/parquet/bytes.h"
#include "platform/parquet/footer_codec.h"

namespace platform::parquet {

namespace {

using format::PhysicalType;

constexpr std::uint64_t kMagicSize = 4;
constexpr std::uint64_t kTailSize = 8;  // footer length and magic

std::unexpected<Error> damaged(std::string what) {
  return std::unexpected(Error::format(std::move(what)));
}

// The column type of a leaf, or nothing for a type this library does not read.
std::optional<ColumnType> column_type(const format::SchemaElement& e) {
  // Any converted or logical annotation counts. Boolean and Double are read only when bare, since
  // no annotation of theirs maps to a ColumnType.
  const bool annotated = e.converted_type.has_value() || e.logical_kind != 0;
  switch (*e.type) {
    case PhysicalType::Boolean:
      return annotated ? std::nullopt : std::optional(ColumnType::Boolean);
    case PhysicalType::Double:
      return annotated ? std::nullopt : std::optional(ColumnType::Float64);
    case PhysicalType::Int32: {
      std::optional<ColumnType> by_converted, by_logical;
      if (e.converted_type == format::kConvertedUint16) by_converted = ColumnType::UInt16;
      if (e.converted_type == format::kConvertedInt32) by_converted = ColumnType::Int32;
      if (e.logical_kind == format::kLogicalInteger) {
        if (e.int_bit_width == 16 && !e.int_signed) by_logical = ColumnType::UInt16;
        if (e.int_bit_width == 32 && e.int_signed) by_logical = ColumnType::Int32;
      }
      // When both annotations are present they must name the same type. For example, converted
      // UINT16 with a logical 16-bit unsigned integer gives UInt16, but converted INT32 with a
      // logical 16-bit unsigned integer gives nothing.
      if (!annotated) return ColumnType::Int32;
      if (e.converted_type && !by_converted) return std::nullopt;
      if (e.logical_kind != 0 && !by_logical) return std::nullopt;
      if (by_converted && by_logical && by_converted != by_logical) return std::nullopt;
      return by_converted ? by_converted : by_logical;
    }
    default:
      return std::nullopt;
  }
}

Result<std::vector<ColumnInfo>> check_schema(const std::vector<format::SchemaElement>& schema) {
  // The root must be a group, which has no physical type. Its child count must equal every other
  // element, so a schema of 5 elements needs a root with 4 children.
  if (schema.empty() || schema[0].type.has_value()) return damaged("schema has no root group");
  const std::size_t columns = schema.size() - 1;
  if (schema[0].num_children.value_or(-1) != static_cast<std::int64_t>(columns)) {
    return damaged("schema is not flat: nested columns are not supported");
  }
  std::vector<ColumnInfo> infos;
  for (std::size_t i = 1; i < schema.size(); ++i) {
    const format::SchemaElement& e = schema[i];
    // A leaf needs a physical type and no children. A missing num_children counts as 0 here, but
    // as -1 for the root, which makes the root's count required.
    if (!e.type || e.num_children.value_or(0) != 0) {
      return damaged("schema is not flat: nested columns are not supported");
    }
    if (!e.repetition || (*e.repetition != format::Repetition::Required &&
                          *e.repetition != format::Repetition::Optional)) {
      return damaged("column " + e.name + " is repeated or has no repetition");
    }
    // A leaf of an unreadable type is still listed, with no ColumnType, so that column indices
    // stay in schema order.
    infos.push_back({e.name, column_type(e), *e.repetition == format::Repetition::Optional});
  }
  return infos;
}

// The most bytes a chunk of `values` values of a readable type takes, in any encoding
// and page layout: a dictionary and its indices (twice the width), levels, page headers
// and compression's framing (8 bytes a value), plus 1 MiB. The chunk is read whole, so
// this keeps its buffer in proportion to the rows the file states even when the file's
// bytes are not real (a sparse file). Other types are never read.
std::uint64_t chunk_limit(PhysicalType type, std::uint64_t values) {
  std::uint64_t width = 0;
  switch (type) {
    case PhysicalType::Boolean:
      width = 1;
      break;
    case PhysicalType::Int32:
      width = 4;
      break;
    case PhysicalType::Double:
      width = 8;
      break;
    default:
      return UINT64_MAX;
  }
  // For 1000 Int32 rows the limit is 1000 × 16 + 1 MiB = 1,064,576 bytes.
  return bytes_for(values, 2 * width + 8, std::uint64_t{1} << 20);
}

Result<void> check_row_groups(const format::FileMetaData& m, std::uint64_t data_end) {
  if (m.num_rows < 0) return damaged("negative row count");
  // Each group's rows are added and checked against the file's count at once. The running sum then
  // never exceeds INT64_MAX before another non-negative int64 is added, so it cannot overflow 64
  // bits.
  std::uint64_t rows = 0;
  const std::size_t columns = m.schema.size() - 1;
  for (const format::RowGroup& g : m.row_groups) {
    if (g.num_rows < 0) return damaged("negative row count in a row group");
    rows += static_cast<std::uint64_t>(g.num_rows);
    if (rows > static_cast<std::uint64_t>(m.num_rows)) {
      return damaged("row groups hold more rows than the file");
    }
    // The footer's decoder saw one chunk per column, each with its metadata and one name.
    for (std::size_t c = 0; c < columns; ++c) {
      const format::SchemaElement& e = m.schema[c + 1];
      // decode_row_group requires exactly one chunk per column, decode_column_chunk requires
      // metadata, and decode_column_metadata requires a one-name path. This makes the dereference
      // and path_in_schema[0] valid.
      const format::ColumnMetaData& meta = *g.columns[c].meta_data;
      if (meta.type != *e.type) return damaged("column chunk of another type than " + e.name);
      if (meta.path_in_schema[0] != e.name) {
        return damaged("column chunk of another column than " + e.name);
      }
      if (meta.num_values != g.num_rows) {
        return damaged("column " + e.name + " counts other values than its row group's rows");
      }
      // These are checked before chunk_range casts them to unsigned, where a negative value would
      // become a huge offset.
      if (meta.data_page_offset < 0 || meta.total_compressed_size < 0 ||
          meta.dictionary_page_offset.value_or(0) < 0) {
        return damaged("column " + e.name + " has a negative offset or size");
      }
      const ChunkRange range = chunk_range(meta);
      // The check is written as size > data_end - offset rather than offset + size > data_end, so
      // a size near 2^64 cannot wrap the sum. The range must also start after the leading magic.
      if (range.offset < kMagicSize || range.offset > data_end ||
          range.size > data_end - range.offset) {
        return damaged("column " + e.name + " lies outside the file's data");
      }
      if (range.size > chunk_limit(meta.type, static_cast<std::uint64_t>(g.num_rows))) {
        return damaged("column " + e.name + " takes more bytes than its values can");
      }
    }
  }
  if (rows != static_cast<std::uint64_t>(m.num_rows)) {
    return damaged("row groups hold fewer rows than the file");
  }
  return {};
}

}  // namespace

ChunkRange chunk_range(const format::ColumnMetaData& meta) {
  // A dictionary page comes first; writers that have none leave the offset out (some
  // write 0, or an offset past the data pages, for none).
  std::int64_t start = meta.data_page_offset;
  // With data_page_offset 100: a dictionary offset of 4 gives a start of 4, while an offset of 0
  // or 500 keeps 100.
  if (meta.dictionary_page_offset && *meta.dictionary_page_offset > 0 &&
      *meta.dictionary_page_offset < start) {
    start = *meta.dictionary_page_offset;
  }
  return {static_cast<std::uint64_t>(start),
          static_cast<std::uint64_t>(meta.total_compressed_size)};
}

Result<std::shared_ptr<const FileState>> read_file_structure(std::unique_ptr<RandomAccessFile> file,
                                                             const FileShape& shape) {
  const std::uint64_t size = file->size();
  // The minimum of 12 bytes is the leading magic plus the tail.
  if (size < kMagicSize + kTailSize) return damaged("not a Parquet file: too short");
  std::uint8_t head[kMagicSize];
  std::uint8_t tail[kTailSize];
  if (auto ok = file->read(0, kMagicSize, head); !ok) return std::unexpected(ok.error());
  if (auto ok = file->read(size - kTailSize, kTailSize, tail); !ok) {
    return std::unexpected(ok.error());
  }
  if (std::memcmp(head, "PAR1", 4) != 0 || std::memcmp(tail + 4, "PAR1", 4) != 0) {
    // A tail magic of PARE marks an encrypted footer, so that case gets its own message.
    return damaged(std::memcmp(tail + 4, "PARE", 4) == 0
                       ? "encrypted Parquet files are not supported"
                       : "not a Parquet file: no magic");
  }
  // The tail's first four bytes are the footer length, little-endian.
  const std::uint64_t footer_size = load_le<std::uint32_t>(tail);
  // Since size is at least 12, the subtraction cannot wrap. The bound keeps footer_start at 4 or
  // more, so the footer never overlaps the leading magic.
  if (footer_size > size - kMagicSize - kTailSize) return damaged("footer length out of range");
  if (footer_size > shape.max_footer_bytes) return damaged("footer longer than its files can be");
  const std::uint64_t footer_start = size - kTailSize - footer_size;
  std::string footer(footer_size, '\0');
  if (auto ok =
          file->read(footer_start, footer_size, reinterpret_cast<std::uint8_t*>(footer.data()));
      !ok) {
    return std::unexpected(ok.error());
  }
  // max_columns lets the decoder refuse an oversized schema before it decodes that schema's
  // elements.
  auto metadata = format::decode_file_metadata(footer, shape.max_columns);
  if (!metadata) return std::unexpected(metadata.error());
  auto columns = check_schema(metadata->schema);
  if (!columns) return std::unexpected(columns.error());
  if (auto ok = check_row_groups(*metadata, footer_start); !ok) return std::unexpected(ok.error());

  auto state = std::make_shared<FileState>();
  state->file = std::move(file);
  state->metadata = std::move(*metadata);
  state->columns = std::move(*columns);
  // Pages must end where the footer starts; check_row_groups has already held every chunk to this
  // bound.
  state->data_end = footer_start;
  return state;
}

}  // namespace platform::parquet
