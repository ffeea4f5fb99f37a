// A parsed JSON document: the form in which command arguments arrive.
//
// Objects hold each member name once, sorted in byte order of the names; parsing text into
// a Value keeps the last of a repeated member. Numbers keep their class (unsigned, negative
// integer or float) and value, so an integer target can still refuse 2.0. Values own all
// their text. A Value is a plain value type: copyable, comparable, safe to share read-only
// across threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/json/number.h"

namespace platform::json {

// The kind of a JSON value, as both cursors report it.
enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

class Value;

struct Member;

class Value {
 public:
  using Array = std::vector<Value>;
  using Object = std::vector<Member>;  // sorted by name, names unique

  Value() = default;  // null
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  Value(Number n) : data_(n) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(Array a) : data_(std::move(a)) {}
  // Builds an object; a repeated name keeps the last member given.
  static Value object(std::vector<Member> members);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::Null; }

  // REQUIRES: the matching kind.
  bool as_bool() const { return std::get<bool>(data_); }
  const Number& as_number() const { return std::get<Number>(data_); }
  const std::string& as_string() const { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  const Object& as_object() const { return std::get<Object>(data_); }

  // The member of that name, or nullptr (also when this is not an object).
  const Value* find(std::string_view name) const;
  // Sets a member of an object, keeping the order of names. REQUIRES: an object.
  void set(std::string name, Value value);

  friend bool operator==(const Value&, const Value&);

 private:
  std::variant<std::monostate, bool, Number, std::string, Array, Object> data_;
};

struct Member {
  std::string name;
  Value value;
  friend bool operator==(const Member&, const Member&) = default;
};

}  // namespace platform::json
