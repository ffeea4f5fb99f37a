/*
 * Builds a FlatBuffer back to front by inserting each object at the front of data_. Every Offset
 * is a distance from the buffer's end, so it stays valid as more bytes are added before it.
 */
#include "platform/parquet/flatbuffer_builder.h"

#include <algorithm>
#include <cstring>

namespace platform::parquet {

void FlatBufferBuilder::prepend_bytes(const void* data, std::size_t n) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // Each insert shifts every byte already written, but it leaves distances from the end unchanged.
  data_.insert(data_.begin(), bytes, bytes + n);
}

void FlatBufferBuilder::align(std::size_t alignment, std::size_t following) {
  max_align_ = std::max(max_align_, alignment);
  // Example: with 6 bytes written, 4 more to follow and an alignment of 4, the pad is (4 − 10 % 4)
  // % 4 = 2 bytes.
  const std::size_t pad = (alignment - (data_.size() + following) % alignment) % alignment;
  data_.insert(data_.begin(), pad, 0);
}

void FlatBufferBuilder::prepend_offset(Offset target) {
  // Aligning first means prepend adds no padding of its own, so the size() used for the distance
  // is where the offset really lands.
  align(4, 4);
  // The offset is stored at the slot about to be prepended, whose place is size() + 4.
  prepend(static_cast<std::uint32_t>(size() + 4 - target));
}

FlatBufferBuilder::Offset FlatBufferBuilder::create_string(std::string_view text) {
  // The layout is a 4-byte length, then the text, then a NUL byte; the padding goes before all of
  // it so that the length is 4-aligned.
  align(4, text.size() + 1 + 4);
  data_.insert(data_.begin(), 0);
  prepend_bytes(text.data(), text.size());
  prepend(static_cast<std::uint32_t>(text.size()));
  return size();
}

FlatBufferBuilder::Offset FlatBufferBuilder::create_vector(std::span<const Offset> elements) {
  align(4, 4 * (elements.size() + 1));
  // Elements are prepended last to first so that they end up in order. The earlier align leaves no
  // padding between them and the count.
  for (std::size_t i = elements.size(); i-- > 0;) prepend_offset(elements[i]);
  prepend(static_cast<std::uint32_t>(elements.size()));
  return size();
}

void FlatBufferBuilder::start_table() {
  fields_.clear();
  table_start_ = size();
}

void FlatBufferBuilder::add_offset(int field, Offset target) {
  prepend_offset(target);
  fields_.emplace_back(field, size());
}

FlatBufferBuilder::Offset FlatBufferBuilder::end_table() {
  prepend(std::int32_t{0});  // the table's offset to its vtable, filled in below
  const Offset table = size();
  int last_field = -1;
  for (const auto& [field, place] : fields_) last_field = std::max(last_field, field);
  std::vector<std::uint16_t> vtable(2 + static_cast<std::size_t>(last_field + 1), 0);
  // For fields 0 and 2 the vtable has 5 entries: its byte size 10, the table size, then each
  // field's distance from the table start, with 0 for field 1 because it is absent.
  vtable[0] = static_cast<std::uint16_t>(vtable.size() * 2);
  // The table's size is its fields plus the 4-byte vtable offset, measured from the size recorded
  // by start_table.
  vtable[1] = static_cast<std::uint16_t>(table - table_start_);
  for (const auto& [field, place] : fields_) {
    vtable[2 + field] = static_cast<std::uint16_t>(table - place);
  }
  for (std::size_t i = vtable.size(); i-- > 0;) prepend(vtable[i]);
  // The vtable sits before the table in the finished buffer, so the table's address minus the
  // vtable's is this positive distance. It is written in place over the zero placeholder.
  const auto to_vtable = static_cast<std::int32_t>(size() - table);
  std::memcpy(data_.data() + (data_.size() - table), &to_vtable, sizeof to_vtable);
  fields_.clear();
  return table;
}

std::string FlatBufferBuilder::finish(Offset root) {
  // Padding for the largest alignment used, counting the 4-byte root offset, makes every aligned
  // object keep its alignment when the buffer starts at an aligned address.
  align(max_align_, 4);
  prepend_offset(root);
  return std::string(data_.begin(), data_.end());
}

}  // namespace platform::parquet
