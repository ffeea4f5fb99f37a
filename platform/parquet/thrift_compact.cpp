/*
 * Encodes and decodes Thrift's compact protocol. A field header puts the id's distance from the
 * previous field of the same struct in its high nibble and the wire type in its low nibble.
 * Integers are zigzag varints, and lists carry a count-and-type header. Both classes keep a stack
 * of last field ids, one per open struct: opening a struct pushes a zero and its stop byte pops
 * it. The reader checks its sticky failure flag before every read, and skipping unknown values is
 * bounded by kMaxDepth.
 */
#include "platform/parquet/thrift_compact.h"

namespace platform::parquet::thrift {

namespace {

// The low four bits of a header byte hold the wire type. The high four hold a field-id delta or a
// list count.
Type nibble_type(std::uint8_t byte) { return static_cast<Type>(byte & 0x0f); }

bool is_integer(Type type) {
  return type == Type::Byte || type == Type::I16 || type == Type::I32 || type == Type::I64;
}

}  // namespace

// --- writer ---

void ThriftWriter::field_header(int id, Type type) {
  // A delta of 1 to 15 fits in the header byte. For example, id 4 after id 1 with type I32 gives
  // 0x35. Other deltas, including zero or negative ones from out-of-order ids, write the type byte
  // alone followed by the zigzag varint of the full id.
  const int delta = id - last_id_.back();
  if (delta > 0 && delta <= 15) {
    out_.push_back(static_cast<char>((delta << 4) | static_cast<int>(type)));
  } else {
    out_.push_back(static_cast<char>(type));
    append_uvarint(out_, zigzag_encode(id));
  }
  last_id_.back() = id;
}

// A Byte value is one raw byte, not a varint.
void ThriftWriter::field_i8(int id, std::int8_t value) {
  field_header(id, Type::Byte);
  out_.push_back(static_cast<char>(value));
}

void ThriftWriter::field_i16(int id, std::int16_t value) {
  field_header(id, Type::I16);
  append_uvarint(out_, zigzag_encode(value));
}

void ThriftWriter::field_i32(int id, std::int32_t value) {
  field_header(id, Type::I32);
  append_uvarint(out_, zigzag_encode(value));
}

void ThriftWriter::field_i64(int id, std::int64_t value) {
  field_header(id, Type::I64);
  append_uvarint(out_, zigzag_encode(value));
}

// A bool field has no value byte; its value is the wire type in the header.
void ThriftWriter::field_bool(int id, bool value) {
  field_header(id, value ? Type::BoolTrue : Type::BoolFalse);
}

void ThriftWriter::field_binary(int id, std::string_view value) {
  field_header(id, Type::Binary);
  element_binary(value);
}

void ThriftWriter::begin_struct(int id) {
  field_header(id, Type::Struct);
  // Field ids of the new struct count from zero again.
  last_id_.push_back(0);
}

void ThriftWriter::begin_list(int id, Type element, std::size_t count) {
  field_header(id, Type::List);
  // Counts up to 14 fit in the high nibble, and 15 marks the long form. For example, 20 I32
  // elements give 0xf5 followed by the varint 20.
  if (count < 15) {
    out_.push_back(static_cast<char>((count << 4) | static_cast<int>(element)));
  } else {
    out_.push_back(static_cast<char>(0xf0 | static_cast<int>(element)));
    append_uvarint(out_, count);
  }
}

void ThriftWriter::element_i32(std::int32_t value) { append_uvarint(out_, zigzag_encode(value)); }

void ThriftWriter::element_binary(std::string_view value) {
  append_uvarint(out_, value.size());
  out_.append(value);
}

// A struct element of a list has no field header, so only a fresh id counter is pushed.
void ThriftWriter::begin_element_struct() { last_id_.push_back(0); }

void ThriftWriter::end_struct() {
  // The stop byte is zero, which is Type::Stop with no delta.
  out_.push_back(static_cast<char>(Type::Stop));
  last_id_.pop_back();
}

// --- reader ---

bool ThriftReader::next_field(FieldHeader& field) {
  if (failed_) return false;
  std::uint8_t byte;
  if (!in_.read_byte(byte)) {
    fail();
    return false;
  }
  if (byte == 0) {
    // Popping restores the enclosing struct's last id, which the next delta is added to.
    last_id_.pop_back();
    return false;
  }
  field.type = nibble_type(byte);
  // A zero delta means the full id follows as a zigzag varint, and it must fit in 16 bits.
  const int delta = byte >> 4;
  if (delta != 0) {
    field.id = last_id_.back() + delta;
  } else {
    std::int64_t id;
    if (!in_.read_zigzag(id) || id < -32768 || id > 32767) {
      fail();
      return false;
    }
    field.id = static_cast<int>(id);
  }
  // Wire values 13 to 15 are not types of the protocol.
  if (field.type > Type::Struct) {
    fail();
    return false;
  }
  last_id_.back() = field.id;
  return true;
}

bool ThriftReader::expect(const FieldHeader& field, Type type) {
  if (failed_) return false;
  if (field.type != type) fail();
  return !failed_;
}

void ThriftReader::begin_struct(const FieldHeader& field) {
  if (!expect(field, Type::Struct)) return;
  begin_element_struct();
}

void ThriftReader::begin_element_struct() {
  if (failed_) return;
  if (last_id_.size() >= kMaxDepth) {
    fail();
    return;
  }
  last_id_.push_back(0);
}

std::int64_t ThriftReader::read_int(Type type) {
  if (failed_) return 0;
  // A Byte is one raw byte, sign-extended from int8. The other integer types are zigzag varints,
  // and any non-integer type fails.
  if (type == Type::Byte) {
    std::uint8_t byte;
    if (!in_.read_byte(byte)) fail();
    return failed_ ? 0 : static_cast<std::int8_t>(byte);
  }
  std::int64_t value;
  if (!is_integer(type) || !in_.read_zigzag(value)) {
    fail();
    return 0;
  }
  return value;
}

std::int32_t ThriftReader::read_i32(const FieldHeader& field) {
  // Writers may use a narrower integer type than the field declares; never a wider one.
  if (field.type == Type::I64) fail();
  const std::int64_t value = read_int(field.type);
  // This catches an I32 varint whose decoded value lies outside 32 bits, such as one encoding
  // 2^31.
  if (value < INT32_MIN || value > INT32_MAX) fail();
  return failed_ ? 0 : static_cast<std::int32_t>(value);
}

std::int64_t ThriftReader::read_i64(const FieldHeader& field) { return read_int(field.type); }

bool ThriftReader::read_bool(const FieldHeader& field) {
  if (failed_) return false;
  if (field.type != Type::BoolTrue && field.type != Type::BoolFalse) fail();
  return !failed_ && field.type == Type::BoolTrue;
}

std::string_view ThriftReader::read_binary_value() {
  std::uint64_t size;
  const std::uint8_t* data;
  // The size is compared with the bytes left before anything is read. The returned view borrows
  // the input and lives only as long as those bytes.
  if (failed_ || !in_.read_uvarint(size) || size > in_.remaining() || !in_.read_bytes(size, data)) {
    fail();
    return {};
  }
  return {reinterpret_cast<const char*>(data), static_cast<std::size_t>(size)};
}

std::string_view ThriftReader::read_binary(const FieldHeader& field) {
  if (!expect(field, Type::Binary)) return {};
  return read_binary_value();
}

std::size_t ThriftReader::begin_list(const FieldHeader& field, Type& element) {
  element = Type::Stop;
  if (failed_) return 0;
  if (field.type != Type::List && field.type != Type::Set) {
    fail();
    return 0;
  }
  std::uint8_t byte;
  if (!in_.read_byte(byte)) {
    fail();
    return 0;
  }
  std::uint64_t count = byte >> 4;
  // A high nibble of 15 means the true count follows as a varint.
  if (count == 15 && !in_.read_uvarint(count)) {
    fail();
    return 0;
  }
  element = nibble_type(byte);
  // Every element takes at least one byte, so a longer list cannot be in the bytes left.
  if (element == Type::Stop || element > Type::Struct || count > in_.remaining()) {
    fail();
    return 0;
  }
  return static_cast<std::size_t>(count);
}

// Elements have no header, so a synthetic one with id 0 lets the field reads apply the same type
// and range checks.
std::int32_t ThriftReader::element_i32(Type element) { return read_i32(FieldHeader{0, element}); }

std::string_view ThriftReader::element_binary(Type element) {
  return read_binary(FieldHeader{0, element});
}

// Depth starts at the number of structs already open, so the kMaxDepth bound covers the whole
// nesting.
void ThriftReader::skip(Type type) { skip_value(type, static_cast<int>(last_id_.size())); }

void ThriftReader::skip_struct(int depth) {
  if (depth >= kMaxDepth) {
    fail();
    return;
  }
  // The skipped struct's id counter is pushed here and popped by next_field when it reaches the
  // struct's stop byte.
  last_id_.push_back(0);
  FieldHeader field;
  while (next_field(field)) skip_value(field.type, depth + 1);
}

void ThriftReader::skip_element(Type type, int depth) {
  // Inside a list or map a bool is a whole byte.
  std::uint8_t byte;
  if (type == Type::BoolTrue || type == Type::BoolFalse) {
    if (!in_.read_byte(byte)) fail();
  } else {
    skip_value(type, depth);
  }
}

void ThriftReader::skip_value(Type type, int depth) {
  if (failed_) return;
  std::uint8_t byte;
  const std::uint8_t* ignored;
  switch (type) {
    case Type::BoolTrue:
    case Type::BoolFalse:
      return;  // a bool field carries its value in the header
    case Type::Byte:
    case Type::I16:
    case Type::I32:
    case Type::I64:
      read_int(type);
      return;
    case Type::Double:
      // A Double is a fixed 8 bytes.
      if (!in_.read_bytes(8, ignored)) fail();
      return;
    case Type::Binary:
      read_binary_value();
      return;
    case Type::List:
    case Type::Set: {
      if (depth >= kMaxDepth) return fail();
      Type element;
      // The synthetic header lets begin_list check the element type and bound the count by the
      // bytes left.
      const std::size_t count = begin_list(FieldHeader{0, type}, element);
      for (std::size_t i = 0; i < count && !failed_; ++i) skip_element(element, depth + 1);
      return;
    }
    case Type::Map: {
      if (depth >= kMaxDepth) return fail();
      std::uint64_t count;
      // A map's header starts with its varint count. An empty map has no type byte, so it ends
      // here.
      if (!in_.read_uvarint(count) || count > in_.remaining()) return fail();
      if (count == 0) return;
      if (!in_.read_byte(byte)) return fail();
      // The key type is in the high nibble and the value type in the low one. Unknown types fail
      // when skip_element reaches them.
      const Type key = static_cast<Type>(byte >> 4);
      const Type value = nibble_type(byte);
      for (std::uint64_t i = 0; i < count && !failed_; ++i) {
        skip_element(key, depth + 1);
        skip_element(value, depth + 1);
      }
      return;
    }
    case Type::Struct:
      skip_struct(depth);
      return;
    case Type::Stop:
      break;
  }
  // Stop, and any value outside the listed wire types, ends here as malformed input.
  fail();
}

}  // namespace platform::parquet::thrift
