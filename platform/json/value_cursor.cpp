/*
 * Walks a parsed Value tree by pointer. `next_` is the value the next read consumes. `frames_`
 * holds, for each open array or object, the container and the index of its next child. Reads check
 * the kind of `next_`; on a mismatch they report what was found. begin_array and begin_object push
 * a frame, and next_element and next_member move `next_` to the following child. Those two pop the
 * frame themselves once the container runs out, while end_array pops it at once.
 */
#include "platform/json/value_cursor.h"

#include "platform/json/codec.h"

namespace platform::json {

Status ValueCursor::read_null(std::string_view expected) {
  if (next_->kind() != Kind::Null) return std::unexpected(unexpected(expected));
  return {};
}

std::expected<bool, Error> ValueCursor::read_bool(std::string_view expected) {
  if (next_->kind() != Kind::Bool) return std::unexpected(unexpected(expected));
  // Reads never move `next_`; only next_element and next_member advance it.
  return next_->as_bool();
}

std::expected<std::string_view, Error> ValueCursor::read_string(std::string_view expected) {
  if (next_->kind() != Kind::String) return std::unexpected(unexpected(expected));
  return std::string_view(next_->as_string());
}

std::expected<Number, Error> ValueCursor::read_number(std::string_view expected) {
  if (next_->kind() != Kind::Number) return std::unexpected(unexpected(expected));
  return next_->as_number();
}

Status ValueCursor::begin_array(std::string_view expected) {
  if (next_->kind() != Kind::Array) return std::unexpected(unexpected(expected));
  frames_.push_back({next_, 0});
  return {};
}

std::expected<bool, Error> ValueCursor::next_element() {
  Frame& frame = frames_.back();
  const Value::Array& array = frame.container->as_array();
  if (frame.index < array.size()) {
    // For [1,2], the first call points `next_` at 1 and sets index to 1, the second points at 2,
    // and the third pops the frame and returns false.
    next_ = &array[frame.index++];
    return true;
  }
  frames_.pop_back();
  return false;
}

std::expected<std::size_t, Error> ValueCursor::read_numbers(std::span<double> out,
                                                            std::string_view expected) {
  // Hands this cursor to the shared read_numbers_in_order, which drives it through the same
  // operations as any other reader.
  return read_numbers_in_order(*this, out, expected);
}

Status ValueCursor::end_array() {
  // The frame is copied before the pop, because the pop destroys the element that a reference
  // would name.
  Frame frame = frames_.back();
  frames_.pop_back();
  std::size_t size = frame.container->as_array().size();
  // The index counts the elements handed out, so reading two elements of a three-element array and
  // then ending fails here with a length of 3.
  if (frame.index < size)
    return std::unexpected(fail(invalid_length(size, "fewer elements in array")));
  return {};
}

Status ValueCursor::begin_object(std::string_view expected) {
  if (next_->kind() != Kind::Object) return std::unexpected(unexpected(expected));
  frames_.push_back({next_, 0});
  return {};
}

std::expected<bool, Error> ValueCursor::next_member(std::string_view& name) {
  Frame& frame = frames_.back();
  const Value::Object& object = frame.container->as_object();
  if (frame.index < object.size()) {
    const Member& member = object[frame.index++];
    // The name is a view into the Value's member, so it stays valid as long as the borrowed Value.
    name = member.name;
    next_ = &member.value;
    return true;
  }
  frames_.pop_back();
  return false;
}

// Builds the found text for the message from the kind of `next_`: "sequence" and "map" for
// containers, the value itself for scalars.
Error ValueCursor::unexpected(std::string_view expected) const {
  std::string found;
  switch (next_->kind()) {
    case Kind::Null:
      found = "null";
      break;
    case Kind::Bool:
      found = describe_bool(next_->as_bool());
      break;
    case Kind::Number:
      found = next_->as_number().describe();
      break;
    case Kind::String:
      found = describe_string(next_->as_string());
      break;
    case Kind::Array:
      found = "sequence";
      break;
    case Kind::Object:
      found = "map";
      break;
  }
  // fail wraps the message alone, with no position.
  return fail(invalid_type(found, expected));
}

}  // namespace platform::json
