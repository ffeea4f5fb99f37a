/*
 * Builds the Arrow IPC schema message with the FlatBuffers builder, from the innermost pieces
 * outwards. Each column's name, type table and empty children vector come first, then its Field
 * table. Next come the vector of fields, the Schema and the Message. The finished buffer is then
 * framed with the continuation marker and padded length, and encode_arrow_schema base64-encodes
 * the result.
 */
#include "platform/parquet/arrow_schema.h"

#include <cstdint>
#include <vector>

#include "platform/base64/base64.h"
#include "platform/parquet/bytes.h"
#include "platform/parquet/flatbuffer_builder.h"

namespace platform::parquet {

namespace {

// Arrow's FlatBuffers schema (Schema.fbs, Message.fbs): union member numbers and enum
// values as stored; never change them.
constexpr std::uint8_t kTypeInt = 2;
constexpr std::uint8_t kTypeFloatingPoint = 3;
constexpr std::uint8_t kTypeBool = 6;
constexpr std::int16_t kPrecisionDouble = 2;
constexpr std::uint8_t kHeaderSchema = 1;
constexpr std::int16_t kMetadataV5 = 4;

// The union tag stored in a Field's type_type slot, paired with the offset of the type table
// stored beside it.
struct TypeTable {
  std::uint8_t kind;
  FlatBufferBuilder::Offset table;
};

// Writes the type table for one column. Int tables set the bit width (slot 0) and signedness (slot
// 1), so UInt16 becomes 16 bits unsigned. Boolean, and any value not matched above, ends the table
// empty and is tagged Bool.
TypeTable build_type(FlatBufferBuilder& b, ColumnType type) {
  b.start_table();
  switch (type) {
    case ColumnType::UInt16:
      b.add_i32(0, 16);
      b.add_bool(1, false);
      return {kTypeInt, b.end_table()};
    case ColumnType::Int32:
      b.add_i32(0, 32);
      b.add_bool(1, true);
      return {kTypeInt, b.end_table()};
    case ColumnType::Float64:
      b.add_i16(0, kPrecisionDouble);
      return {kTypeFloatingPoint, b.end_table()};
    case ColumnType::Boolean:
      break;
  }
  return {kTypeBool, b.end_table()};
}

}  // namespace

std::string arrow_schema_message(std::span<const ColumnSpec> columns) {
  FlatBufferBuilder b;
  std::vector<FlatBufferBuilder::Offset> fields;
  for (const ColumnSpec& column : columns) {
    // Each string, vector and table is created before start_table of the table that refers to it,
    // because the builder has only one table open at a time.
    const FlatBufferBuilder::Offset name = b.create_string(column.name);
    const TypeTable type = build_type(b, column.type);
    const FlatBufferBuilder::Offset children = b.create_vector({});  // readers require it
    b.start_table();                                                 // Field
    b.add_offset(0, name);
    b.add_bool(1, false);  // nullable
    b.add_u8(2, type.kind);
    b.add_offset(3, type.table);
    // Slot 4 is left unset, so the field carries no dictionary entry.
    b.add_offset(5, children);
    fields.push_back(b.end_table());
  }
  const FlatBufferBuilder::Offset field_vector = b.create_vector(fields);
  b.start_table();  // Schema; endianness keeps its default, little-endian
  b.add_offset(1, field_vector);
  const FlatBufferBuilder::Offset schema = b.end_table();
  b.start_table();  // Message
  b.add_i16(0, kMetadataV5);
  b.add_u8(1, kHeaderSchema);
  b.add_offset(2, schema);
  b.add_i64(3, 0);  // bodyLength
  const std::string flatbuffer = b.finish(b.end_table());

  // Encapsulated: 0xFFFFFFFF, the padded length, the message, zero padding to 8 bytes.
  const std::size_t padded = (flatbuffer.size() + 7) / 8 * 8;
  std::string out;
  append_le<std::uint32_t>(out, 0xffffffffu);
  // The length counts the padded message only, not the 8 bytes of marker and length.
  append_le<std::int32_t>(out, static_cast<std::int32_t>(padded));
  out += flatbuffer;
  out.append(padded - flatbuffer.size(), '\0');
  return out;
}

std::string encode_arrow_schema(std::span<const ColumnSpec> columns) {
  return platform::base64::encode(arrow_schema_message(columns));
}

}  // namespace platform::parquet
