/*
 * Converts Parquet's FileMetaData to and from the Thrift compact protocol, keeping only the fields
 * the library uses. Encoding writes each struct's fields in ascending id order. Decoding reads
 * fields until a struct ends and skips unknown ids; a Required bitmask checks the required ones. A
 * Shape passes the schema's column count on to the row groups and records the first structural
 * fault, and decode_file_metadata turns that fault, a parse failure or a missing field into a
 * Format error, in that order.
 */
#include "platform/parquet/footer_codec.h"

#include <cstdint>
#include <optional>

#include "platform/parquet/thrift_compact.h"

namespace platform::parquet::format {

namespace {

using thrift::FieldHeader;
using thrift::ThriftReader;
using thrift::ThriftWriter;
using thrift::Type;

// --- encoding ---

void encode_statistics(ThriftWriter& w, const Statistics& s) {
  // These are the Statistics field ids for null_count, max_value and min_value. Fields 1 and 2 are
  // never written.
  if (s.null_count) w.field_i64(3, *s.null_count);
  if (s.max_value) w.field_binary(5, *s.max_value);
  if (s.min_value) w.field_binary(6, *s.min_value);
}

void encode_schema_element(ThriftWriter& w, const SchemaElement& e) {
  if (e.type) w.field_i32(1, static_cast<std::int32_t>(*e.type));
  if (e.repetition) w.field_i32(3, static_cast<std::int32_t>(*e.repetition));
  w.field_binary(4, e.name);
  if (e.num_children) w.field_i32(5, *e.num_children);
  if (e.converted_type) w.field_i32(6, *e.converted_type);
  // The logical type is a union at field 10. Only its INTEGER member is written, as a struct
  // holding the bit width as an i8 and the signedness.
  if (e.logical_kind == kLogicalInteger) {
    w.begin_struct(10);
    w.begin_struct(kLogicalInteger);
    w.field_i8(1, static_cast<std::int8_t>(e.int_bit_width));
    w.field_bool(2, e.int_signed);
    w.end_struct();
    w.end_struct();
  }
}

void encode_column_metadata(ThriftWriter& w, const ColumnMetaData& m) {
  w.field_i32(1, static_cast<std::int32_t>(m.type));
  w.begin_list(2, Type::I32, m.encodings.size());
  for (PageEncoding e : m.encodings) w.element_i32(static_cast<std::int32_t>(e));
  w.begin_list(3, Type::Binary, m.path_in_schema.size());
  for (const std::string& p : m.path_in_schema) w.element_binary(p);
  w.field_i32(4, static_cast<std::int32_t>(m.codec));
  w.field_i64(5, m.num_values);
  w.field_i64(6, m.total_uncompressed_size);
  w.field_i64(7, m.total_compressed_size);
  w.field_i64(9, m.data_page_offset);
  if (m.dictionary_page_offset) w.field_i64(11, *m.dictionary_page_offset);
  if (m.statistics) {
    w.begin_struct(12);
    encode_statistics(w, *m.statistics);
    w.end_struct();
  }
  if (!m.encoding_stats.empty()) {
    w.begin_list(13, Type::Struct, m.encoding_stats.size());
    for (const PageEncodingStats& s : m.encoding_stats) {
      w.begin_element_struct();
      w.field_i32(1, static_cast<std::int32_t>(s.page_type));
      w.field_i32(2, static_cast<std::int32_t>(s.encoding));
      w.field_i32(3, s.count);
      w.end_struct();
    }
  }
}

void encode_row_group(ThriftWriter& w, const RowGroup& g) {
  w.begin_list(1, Type::Struct, g.columns.size());
  for (const ColumnChunk& c : g.columns) {
    w.begin_element_struct();
    // file_offset is written whatever its value, since ColumnChunk requires it.
    w.field_i64(2, c.file_offset);
    if (c.meta_data) {
      w.begin_struct(3);
      encode_column_metadata(w, *c.meta_data);
      w.end_struct();
    }
    w.end_struct();
  }
  w.field_i64(2, g.total_byte_size);
  w.field_i64(3, g.num_rows);
  if (g.file_offset) w.field_i64(5, *g.file_offset);
  if (g.total_compressed_size) w.field_i64(6, *g.total_compressed_size);
  if (g.ordinal) w.field_i16(7, static_cast<std::int16_t>(*g.ordinal));
}

// --- decoding ---

// Required fields are counted by bit; a struct is complete when all its bits are set.
class Required {
 public:
  explicit Required(unsigned all) : all_(all) {}
  // The bit must be below 32, since seen_ is an unsigned mask; the callers here use bits 0 to 6.
  void seen(int bit) { seen_ |= 1u << bit; }
  bool complete() const { return (seen_ & all_) == all_; }

 private:
  unsigned all_;
  unsigned seen_ = 0;
};

// What the footer read so far allows of the rest, and the first shape fault found.
struct Shape {
  std::optional<std::size_t> columns;  // once the schema is read
  const char* fault = nullptr;

  // Returns false so that callers can write return shape.refuse(...) or combine it with ||.
  bool refuse(const char* why) {
    fault = why;
    return false;
  }
};

Statistics decode_statistics(ThriftReader& r) {
  Statistics s;
  FieldHeader f;
  while (r.next_field(f)) {
    switch (f.id) {
      case 3:
        s.null_count = r.read_i64(f);
        break;
      case 5:
        s.max_value = std::string(r.read_binary(f));
        break;
      case 6:
        s.min_value = std::string(r.read_binary(f));
        break;
      default:
        r.skip(f.type);
    }
  }
  return s;
}

void decode_logical_type(ThriftReader& r, SchemaElement& e) {
  FieldHeader f;
  while (r.next_field(f)) {
    // The union's member is the one struct field. Its id becomes logical_kind even for kinds that
    // are not decoded, so column_type still sees the column as annotated and refuses it. If
    // several members appear, the last one wins.
    if (f.type != Type::Struct) {
      r.skip(f.type);
      continue;
    }
    e.logical_kind = f.id;
    if (f.id != kLogicalInteger) {
      r.skip(f.type);
      continue;
    }
    r.begin_struct(f);
    FieldHeader g;
    while (r.next_field(g)) {
      if (g.id == 1) {
        e.int_bit_width = r.read_i32(g);
      } else if (g.id == 2) {
        e.int_signed = r.read_bool(g);
      } else {
        r.skip(g.type);
      }
    }
  }
}

bool decode_schema_element(ThriftReader& r, SchemaElement& e) {
  // Only the name is required, since a group has no type and a leaf has no children.
  Required required(1u << 0);
  FieldHeader f;
  while (r.next_field(f)) {
    switch (f.id) {
      case 1:
        // Enum values are cast without a range check. check_schema and column_type decide what
        // they allow.
        e.type = static_cast<PhysicalType>(r.read_i32(f));
        break;
      case 3:
        e.repetition = static_cast<Repetition>(r.read_i32(f));
        break;
      case 4:
        e.name = std::string(r.read_binary(f));
        required.seen(0);
        break;
      case 5:
        e.num_children = r.read_i32(f);
        break;
      case 6:
        e.converted_type = r.read_i32(f);
        break;
      case 10:
        r.begin_struct(f);
        decode_logical_type(r, e);
        break;
      default:
        r.skip(f.type);
    }
  }
  return required.complete();
}

bool decode_column_metadata(ThriftReader& r, ColumnMetaData& m, Shape& shape) {
  // The seven bits are type, encodings, path, codec, value count, compressed size and data page
  // offset. The uncompressed size is read but not required.
  Required required(0b1111111);
  FieldHeader f;
  Type element;
  while (r.next_field(f)) {
    switch (f.id) {
      case 1:
        m.type = static_cast<PhysicalType>(r.read_i32(f));
        required.seen(0);
        break;
      case 2: {
        const std::size_t n = r.begin_list(f, element);
        for (std::size_t i = 0; i < n; ++i) {
          m.encodings.push_back(static_cast<PageEncoding>(r.element_i32(element)));
        }
        required.seen(1);
        break;
      }
      case 3: {
        const std::size_t n = r.begin_list(f, element);
        // A path of more than one name belongs to a nested column. A path of none is refused here
        // too, so later code can read path_in_schema[0].
        if (n != 1) return shape.refuse("column chunk of a nested column");
        m.path_in_schema.assign(1, std::string(r.element_binary(element)));
        required.seen(2);
        break;
      }
      case 4:
        m.codec = static_cast<Codec>(r.read_i32(f));
        required.seen(3);
        break;
      case 5:
        m.num_values = r.read_i64(f);
        required.seen(4);
        break;
      case 6:
        m.total_uncompressed_size = r.read_i64(f);
        break;
      case 7:
        m.total_compressed_size = r.read_i64(f);
        required.seen(5);
        break;
      case 9:
        m.data_page_offset = r.read_i64(f);
        required.seen(6);
        break;
      case 11:
        m.dictionary_page_offset = r.read_i64(f);
        break;
      case 12:
        r.begin_struct(f);
        m.statistics = decode_statistics(r);
        break;
      default:
        r.skip(f.type);
    }
  }
  return required.complete();
}

bool decode_column_chunk(ThriftReader& r, ColumnChunk& c, Shape& shape) {
  FieldHeader f;
  while (r.next_field(f)) {
    switch (f.id) {
      case 1:
        // Field 1 names a file that holds the chunk's data, which this library does not read.
        return shape.refuse("column chunk in another file");
      case 2:
        c.file_offset = r.read_i64(f);
        break;
      case 3:
        r.begin_struct(f);
        c.meta_data.emplace();
        // When this fails without a recorded fault, the false travels up to decode_file_metadata,
        // which reports a missing required field unless the reader failed.
        if (!decode_column_metadata(r, *c.meta_data, shape)) return false;
        break;
      default:
        r.skip(f.type);
    }
  }
  // A parse failure is checked first so that it is not reported as missing metadata.
  if (r.failed()) return false;
  return c.meta_data || shape.refuse("column chunk has no metadata");
}

bool decode_row_group(ThriftReader& r, RowGroup& g, Shape& shape) {
  Required required(0b111);
  FieldHeader f;
  Type element;
  while (r.next_field(f)) {
    switch (f.id) {
      case 1: {
        const std::size_t n = r.begin_list(f, element);
        // The column count is known only once field 2 of FileMetaData has been read. A footer that
        // puts its row groups first is refused, not buffered.
        if (!shape.columns) return shape.refuse("footer lists its row groups before its schema");
        // A second list under field 1 in the same group finds g.columns already filled and is
        // refused.
        if (n != *shape.columns || !g.columns.empty()) {
          return shape.refuse("row group does not hold every column");
        }
        g.columns.reserve(n);
        for (std::size_t i = 0; i < n && !r.failed(); ++i) {
          // The element type is checked inside the loop, so an empty list of any type passes and n
          // must be 0 for that.
          if (element != Type::Struct) return false;
          r.begin_element_struct();
          if (!decode_column_chunk(r, g.columns.emplace_back(), shape)) return false;
        }
        required.seen(0);
        break;
      }
      case 2:
        g.total_byte_size = r.read_i64(f);
        required.seen(1);
        break;
      case 3:
        g.num_rows = r.read_i64(f);
        required.seen(2);
        break;
      case 5:
        g.file_offset = r.read_i64(f);
        break;
      case 6:
        g.total_compressed_size = r.read_i64(f);
        break;
      case 7:
        g.ordinal = r.read_i32(f);
        break;
      default:
        r.skip(f.type);
    }
  }
  return required.complete();
}

bool decode_key_value(ThriftReader& r, KeyValue& kv) {
  Required required(1u << 0);
  FieldHeader f;
  while (r.next_field(f)) {
    if (f.id == 1) {
      kv.key = std::string(r.read_binary(f));
      required.seen(0);
    } else if (f.id == 2) {
      kv.value = std::string(r.read_binary(f));
    } else {
      r.skip(f.type);
    }
  }
  return required.complete();
}

}  // namespace

std::string encode_file_metadata(const FileMetaData& m) {
  std::string out;
  ThriftWriter w(out);
  w.field_i32(1, m.version);
  w.begin_list(2, Type::Struct, m.schema.size());
  for (const SchemaElement& e : m.schema) {
    w.begin_element_struct();
    encode_schema_element(w, e);
    w.end_struct();
  }
  w.field_i64(3, m.num_rows);
  w.begin_list(4, Type::Struct, m.row_groups.size());
  for (const RowGroup& g : m.row_groups) {
    w.begin_element_struct();
    encode_row_group(w, g);
    w.end_struct();
  }
  if (!m.key_value_metadata.empty()) {
    w.begin_list(5, Type::Struct, m.key_value_metadata.size());
    for (const KeyValue& kv : m.key_value_metadata) {
      w.begin_element_struct();
      w.field_binary(1, kv.key);
      if (kv.value) w.field_binary(2, *kv.value);
      w.end_struct();
    }
  }
  if (m.created_by) w.field_binary(6, *m.created_by);
  if (m.type_defined_order) {
    // Type-defined order is listed once per leaf column, so the root group is left out.
    const std::size_t columns = m.schema.empty() ? 0 : m.schema.size() - 1;
    w.begin_list(7, Type::Struct, columns);
    for (std::size_t i = 0; i < columns; ++i) {
      w.begin_element_struct();  // ColumnOrder, a union
      w.begin_struct(1);         // TypeDefinedOrder, an empty struct
      w.end_struct();
      w.end_struct();
    }
  }
  w.end_struct();
  return out;
}

Result<FileMetaData> decode_file_metadata(std::string_view bytes, std::size_t max_columns) {
  ThriftReader r{ByteCursor(bytes)};
  FileMetaData m;
  Shape shape;
  Required required(0b1111);
  bool complete = true;
  FieldHeader f;
  Type element;
  // Decoding stops at the first incomplete element or refusal, leaving the rest of the footer
  // unread.
  while (complete && r.next_field(f)) {
    switch (f.id) {
      case 1:
        m.version = r.read_i32(f);
        required.seen(0);
        break;
      case 2: {
        const std::size_t n = r.begin_list(f, element);
        // A second schema list would replace the column count the row groups were checked against,
        // so it is refused.
        if (shape.columns) {
          complete = shape.refuse("footer holds two schemas");
          break;
        }
        // The root group is not a column.
        shape.columns = n > 0 ? n - 1 : 0;
        // This is checked before any element is decoded, so a huge list count is refused without
        // growing m.schema.
        if (*shape.columns > max_columns) {
          complete = shape.refuse("schema holds more columns than its files can");
          break;
        }
        for (std::size_t i = 0; i < n && complete && !r.failed(); ++i) {
          r.begin_element_struct();
          // The element is appended before it is decoded, so a failed element stays in m.schema; m
          // is discarded on every failure path anyway.
          complete = element == Type::Struct && decode_schema_element(r, m.schema.emplace_back());
        }
        required.seen(1);
        break;
      }
      case 3:
        m.num_rows = r.read_i64(f);
        required.seen(2);
        break;
      case 4: {
        const std::size_t n = r.begin_list(f, element);
        for (std::size_t i = 0; i < n && complete && !r.failed(); ++i) {
          r.begin_element_struct();
          // Each row group reads shape.columns, which the schema branch set earlier.
          complete =
              element == Type::Struct && decode_row_group(r, m.row_groups.emplace_back(), shape);
        }
        required.seen(3);
        break;
      }
      case 5: {
        const std::size_t n = r.begin_list(f, element);
        for (std::size_t i = 0; i < n && complete && !r.failed(); ++i) {
          r.begin_element_struct();
          complete =
              element == Type::Struct && decode_key_value(r, m.key_value_metadata.emplace_back());
        }
        break;
      }
      case 6:
        m.created_by = std::string(r.read_binary(f));
        break;
      default:
        r.skip(f.type);
    }
  }
  // A recorded fault takes precedence because its message is more precise. A fault also leaves
  // complete false, so it would otherwise show up as a missing field.
  if (shape.fault) return std::unexpected(Error::format(shape.fault));
  // The reader's failure is reported before the required-field check, because a broken parse can
  // leave fields unseen.
  if (r.failed()) return std::unexpected(Error::format("footer does not parse"));
  if (!complete || !required.complete()) {
    return std::unexpected(Error::format("footer lacks a required field"));
  }
  return m;
}

}  // namespace platform::parquet::format
