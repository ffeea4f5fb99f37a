/*
 * Keeps each object as a vector of members sorted by name, with every name held once. Because
 * object() sets up that order, find() and set() can locate a member by binary search, and set()
 * keeps the order when it inserts.
 */
#include "platform/json/value.h"

#include <algorithm>

namespace platform::json {

Value Value::object(std::vector<Member> members) {
  // The stable sort keeps members with equal names in the order given, so the last of each run of
  // equal names is the last one passed.
  std::stable_sort(members.begin(), members.end(),
                   [](const Member& a, const Member& b) { return a.name < b.name; });
  // Of equal names keep the last one given: walk backwards and drop earlier duplicates.
  Object unique;
  unique.reserve(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    // For the names a, b, b2 (b2 a second "b"), the first b is skipped because the next member
    // shares its name, leaving a and b2.
    if (i + 1 < members.size() && members[i + 1].name == members[i].name) continue;
    unique.push_back(std::move(members[i]));
  }
  Value v;
  v.data_ = std::move(unique);
  return v;
}

const Value* Value::find(std::string_view name) const {
  const Object* object = std::get_if<Object>(&data_);
  if (object == nullptr) return nullptr;
  auto it = std::lower_bound(object->begin(), object->end(), name,
                             [](const Member& m, std::string_view n) { return m.name < n; });
  if (it == object->end() || it->name != name) return nullptr;
  return &it->value;
}

void Value::set(std::string name, Value value) {
  // std::get throws std::bad_variant_access when this value is not an object.
  Object& object = std::get<Object>(data_);
  auto it = std::lower_bound(object.begin(), object.end(), name,
                             [](const Member& m, const std::string& n) { return m.name < n; });
  if (it != object.end() && it->name == name) {
    it->value = std::move(value);
  } else {
    // Inserting at the lower bound puts the new name where the sort order needs it.
    object.insert(it, Member{std::move(name), std::move(value)});
  }
}

bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

}  // namespace platform::json
