// Thrift's compact protocol, the encoding of Parquet's footer and page headers.
//
// ThriftWriter appends one struct (with nested structs and lists) to a string. It keeps
// the field-id deltas itself; the caller writes fields in ascending id order and closes
// every struct it opens.
//
// ThriftReader decodes borrowed bytes of outside input. It is a pull reader with a sticky
// failure: once any read finds malformed bytes (a varint running past the end, a list
// longer than the bytes left, a field of an unexpected wire type, nesting deeper than
// kMaxDepth, an unknown wire type), it fails, every later read answers zero or empty, and
// failed() tells the caller to discard what it decoded. Loops driven by its counts are
// bounded by the bytes: a list header never announces more elements than bytes remain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/parquet/bytes.h"

namespace platform::parquet::thrift {

// Wire types of the compact protocol (also the element types of lists).
enum class Type : std::uint8_t {
  Stop = 0,
  BoolTrue = 1,
  BoolFalse = 2,
  Byte = 3,
  I16 = 4,
  I32 = 5,
  I64 = 6,
  Double = 7,
  Binary = 8,
  List = 9,
  Set = 10,
  Map = 11,
  Struct = 12,
};

class ThriftWriter {
 public:
  explicit ThriftWriter(std::string& out) : out_(out) { last_id_.push_back(0); }

  void field_i8(int id, std::int8_t value);
  void field_i16(int id, std::int16_t value);
  void field_i32(int id, std::int32_t value);
  void field_i64(int id, std::int64_t value);
  void field_bool(int id, bool value);
  void field_binary(int id, std::string_view value);
  // Opens a nested struct as field `id`; close it with end_struct().
  void begin_struct(int id);
  // Opens a list field of `count` elements of type `element`; then write its elements
  // with the element_* calls (struct elements: begin_element_struct / end_struct).
  void begin_list(int id, Type element, std::size_t count);
  void element_i32(std::int32_t value);
  void element_binary(std::string_view value);
  void begin_element_struct();
  // Closes the innermost struct; at the top level it ends the encoded struct itself.
  void end_struct();

 private:
  void field_header(int id, Type type);
  std::string& out_;
  std::vector<int> last_id_;  // one entry per open struct
};

struct FieldHeader {
  int id = 0;
  Type type = Type::Stop;
};

class ThriftReader {
 public:
  static constexpr int kMaxDepth = 16;

  explicit ThriftReader(ByteCursor bytes) : in_(bytes) { last_id_.push_back(0); }

  bool failed() const { return failed_; }
  // Bytes consumed so far, for a page header followed by its page.
  const std::uint8_t* position() const { return in_.position(); }

  // Reads the next field header of the current struct. Answers false at the struct's end
  // (the stop byte, which it consumes and which closes the struct) or on failure.
  bool next_field(FieldHeader& field);
  // Opens the struct that is the value of `field` (or a list element when `field` is
  // omitted); read its fields with next_field until it answers false.
  void begin_struct(const FieldHeader& field);
  void begin_element_struct();

  std::int32_t read_i32(const FieldHeader& field);
  std::int64_t read_i64(const FieldHeader& field);
  bool read_bool(const FieldHeader& field);
  std::string_view read_binary(const FieldHeader& field);
  // Opens the list that is the value of `field`; answers its element count and type.
  std::size_t begin_list(const FieldHeader& field, Type& element);
  std::int32_t element_i32(Type element);
  std::string_view element_binary(Type element);

  // Skips the value of a field of the given wire type, nested values included.
  void skip(Type type);

 private:
  void fail() { failed_ = true; }
  bool expect(const FieldHeader& field, Type type);
  std::int64_t read_int(Type type);
  std::string_view read_binary_value();
  void skip_value(Type type, int depth);
  void skip_element(Type type, int depth);
  void skip_struct(int depth);

  ByteCursor in_;
  std::vector<int> last_id_;
  bool failed_ = false;
};

}  // namespace platform::parquet::thrift
