// Reading a text that must be exactly one JSON object of a declared record: the shape of
// every Databento line and refusal body (the record's array form is not accepted here).
#pragma once

#include <string_view>

#include "platform/json/json.h"

namespace databento {

// Reads `text` into `out` (which holds a default-constructed value), with the JSON reader's
// message on failure; a value of another kind is refused as "expected <record name>".
template <class T>
platform::json::Status read_object_text(std::string_view text, T& out) {
  platform::json::TextCursor cursor(text);
  auto kind = cursor.peek();
  if (!kind) return std::unexpected(kind.error());
  const auto& declaration = platform::json::codec<T>;
  if (*kind != platform::json::Kind::Object) {
    return std::unexpected(cursor.unexpected(declaration.name()));
  }
  if (auto s = declaration.read_object(cursor, out); !s) return s;
  return cursor.finish();
}

}  // namespace databento
