// A minimal FlatBuffers builder for the one FlatBuffers message this library writes, the
// Arrow IPC schema. Like the official builder it writes back to front, so that every
// offset points forward as the format requires, and aligns every scalar to its size.
//
// Usage: build children first (strings, vectors, tables), then their parents, then
// finish() with the root table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::parquet {

class FlatBufferBuilder {
 public:
  // An object's place, counted in bytes from the end of the buffer.
  using Offset = std::uint32_t;

  Offset create_string(std::string_view text);
  Offset create_vector(std::span<const Offset> elements);

  void start_table();
  void add_u8(int field, std::uint8_t value) { add_scalar(field, value); }
  void add_bool(int field, bool value) { add_scalar(field, static_cast<std::uint8_t>(value)); }
  void add_i16(int field, std::int16_t value) { add_scalar(field, value); }
  void add_i32(int field, std::int32_t value) { add_scalar(field, value); }
  void add_i64(int field, std::int64_t value) { add_scalar(field, value); }
  void add_offset(int field, Offset target);
  Offset end_table();

  // The finished buffer with `root` as its root table.
  std::string finish(Offset root);

 private:
  template <class T>
  void add_scalar(int field, T value) {
    prepend(value);
    fields_.emplace_back(field, size());
  }
  template <class T>
  void prepend(T value) {
    align(sizeof(T), sizeof(T));
    prepend_bytes(&value, sizeof(T));
  }
  void prepend_offset(Offset target);
  void prepend_bytes(const void* data, std::size_t n);
  // Pads so that, after `following` more bytes, the size is a multiple of `alignment`.
  void align(std::size_t alignment, std::size_t following);
  Offset size() const { return static_cast<Offset>(data_.size()); }

  std::vector<std::uint8_t> data_;  // the tail of the buffer built so far
  std::size_t max_align_ = 1;
  Offset table_start_ = 0;
  std::vector<std::pair<int, Offset>> fields_;  // of the open table
};

}  // namespace platform::parquet
