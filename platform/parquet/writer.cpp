/*
 * Turns a flat table of named columns into the bytes of a Parquet file in memory, and write_file
 * can then send those bytes to a descriptor. encode_file first checks the specs and the values
 * against each other, then builds the schema and footer metadata. It cuts the rows into row groups
 * and has write_column_chunk append each column's chunk, in column order, to one output string
 * that begins with the magic. The footer, its length and the magic close the file, and write_file
 * only copies that finished string out.
 */
#include "platform/parquet/writer.h"

#include <unistd.h>

#include <cerrno>
#include <set>

#include "platform/parquet/arrow_schema.h"
#include "platform/parquet/bytes.h"
#include "platform/parquet/column_chunk_writer.h"
#include "platform/parquet/footer_codec.h"
#include "platform/parquet/metadata.h"
#include "platform/parquet/zstd_codec.h"

namespace platform::parquet {

namespace {

// The Parquet magic, written at both ends of the file.
constexpr char kMagic[] = "PAR1";
constexpr char kCreatedBy[] = "quandrel-parquet version 1.0.0";

// Lists which Encoding values each ColumnType may use; an encoding value outside the enum gets
// false.
bool encoding_applies(ColumnType type, Encoding encoding) {
  switch (encoding) {
    case Encoding::Plain:
      return true;
    case Encoding::DeltaBinaryPacked:
      return type == ColumnType::UInt16 || type == ColumnType::Int32;
    case Encoding::ByteStreamSplit:
      return type == ColumnType::Float64;
  }
  return false;
}

Result<std::size_t> check_input(std::span<const ColumnSpec> columns,
                                std::span<const ColumnView> values,
                                std::span<const KeyValue> key_values) {
  if (columns.empty()) return std::unexpected(Error::invalid("a file needs at least one column"));
  if (values.size() != columns.size()) {
    return std::unexpected(Error::invalid("the values do not match the columns one for one"));
  }
  // The set holds views of the specs' names, which outlive it, and insert's second member is false
  // on a repeated name.
  std::set<std::string_view> names;
  // The row count comes from the first column's length, and every other column must equal it.
  const std::size_t rows = size_of(values[0]);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ColumnSpec& c = columns[i];
    if (c.name.empty() || !names.insert(c.name).second) {
      return std::unexpected(Error::invalid("column name \"" + c.name + "\" is empty or repeated"));
    }
    // This relies on ColumnView's alternatives following ColumnType order: Float64 is 2, so a span
    // of doubles (index 2) matches it.
    if (values[i].index() != static_cast<std::size_t>(c.type)) {
      return std::unexpected(
          Error::invalid("column " + c.name + " is given values of another type"));
    }
    if (size_of(values[i]) != rows) {
      return std::unexpected(Error::invalid("column " + c.name + " has another length"));
    }
    if (!encoding_applies(c.type, c.encoding)) {
      return std::unexpected(
          Error::invalid("column " + c.name + ": the encoding does not apply to its type"));
    }
  }
  for (const KeyValue& kv : key_values) {
    // The writer appends its own ARROW:schema entry below, so a caller's entry would duplicate it.
    if (kv.key == kArrowSchemaKey) {
      return std::unexpected(Error::invalid("the ARROW:schema entry is the writer's own"));
    }
  }
  return rows;
}

std::vector<format::SchemaElement> schema_of(std::span<const ColumnSpec> columns) {
  std::vector<format::SchemaElement> schema;
  // The root element counts the columns as its children, and each column follows in spec order as
  // a required leaf.
  format::SchemaElement& root = schema.emplace_back();
  root.name = "schema";
  root.num_children = static_cast<std::int32_t>(columns.size());
  for (const ColumnSpec& c : columns) {
    format::SchemaElement& e = schema.emplace_back();
    e.type = physical_type(c.type);
    e.repetition = format::Repetition::Required;
    e.name = c.name;
    // UInt16 values are stored as INT32, so these unsigned 16-bit annotations are what tell
    // readers to read them back as UInt16.
    if (c.type == ColumnType::UInt16) {
      e.converted_type = format::kConvertedUint16;
      e.logical_kind = format::kLogicalInteger;
      e.int_bit_width = 16;
      e.int_signed = false;
    }
  }
  return schema;
}

}  // namespace

Result<std::string> encode_file(std::span<const ColumnSpec> columns,
                                std::span<const ColumnView> values,
                                std::span<const KeyValue> key_values, const WriteOptions& options) {
  auto rows = check_input(columns, values, key_values);
  if (!rows) return std::unexpected(rows.error());
  // A zero row_group_rows would keep begin from ever advancing in the loop below, so it is refused
  // here.
  if (options.row_group_rows == 0 || options.page_bytes == 0) {
    return std::unexpected(Error::invalid("row groups and pages must hold something"));
  }

  format::FileMetaData meta;
  meta.schema = schema_of(columns);
  meta.num_rows = static_cast<std::int64_t>(*rows);
  meta.key_value_metadata.assign(key_values.begin(), key_values.end());
  // Caller entries keep their order, and the writer's schema entry always comes last.
  meta.key_value_metadata.push_back({kArrowSchemaKey, encode_arrow_schema(columns)});
  meta.created_by = kCreatedBy;
  meta.type_defined_order = true;

  std::string out = kMagic;
  // One compressor serves every chunk of the file.
  ZstdCompressor compressor(options.compression_level);
  // 2,500,000 rows in groups of 1,048,576 give groups of 1,048,576, 1,048,576 and 402,848 rows; a
  // table with zero rows gives no group at all.
  for (std::size_t begin = 0; begin < *rows; begin += options.row_group_rows) {
    const std::size_t end = std::min(*rows, begin + options.row_group_rows);
    format::RowGroup& group = meta.row_groups.emplace_back();
    group.num_rows = static_cast<std::int64_t>(end - begin);
    // The group starts where the output ends now, which is 4 for the first group, just after the
    // magic.
    group.file_offset = static_cast<std::int64_t>(out.size());
    group.ordinal = static_cast<std::int32_t>(meta.row_groups.size() - 1);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      auto chunk = write_column_chunk(columns[c], values[c], begin, end, options, compressor, out);
      if (!chunk) return std::unexpected(chunk.error());
      // total_byte_size sums the uncompressed chunk sizes, while total_compressed_size below
      // counts the bytes this group added to out.
      group.total_byte_size += chunk->meta_data->total_uncompressed_size;
      group.columns.push_back(std::move(*chunk));
    }
    group.total_compressed_size = static_cast<std::int64_t>(out.size()) - *group.file_offset;
  }

  const std::string footer = format::encode_file_metadata(meta);
  out += footer;
  // The footer's length as a 4-byte little-endian number, followed by the trailing magic, lets a
  // reader find the footer from the file's end.
  append_le<std::uint32_t>(out, static_cast<std::uint32_t>(footer.size()));
  out += kMagic;
  return out;
}

Result<void> write_file(int fd, std::span<const ColumnSpec> columns,
                        std::span<const ColumnView> values, std::span<const KeyValue> key_values,
                        const WriteOptions& options) {
  auto file = encode_file(columns, values, key_values, options);
  if (!file) return std::unexpected(file.error());
  std::string_view rest = *file;
  // write may take fewer bytes than asked, so the loop resumes after what was written; EINTR
  // retries the same call, and any other error stops the loop with errno.
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(Error::io(errno, "write"));
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace platform::parquet
