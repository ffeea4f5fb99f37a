#include "engine/export_/csv.h"

namespace engine::export_ {

namespace {

// One pass over the field (find_first_of would search the four characters for every byte).
bool needs_quotes(std::string_view field) {
  for (char c : field) {
    if (c == ',' || c == '"' || c == '\n' || c == '\r') return true;
  }
  return false;
}

}  // namespace

void escape(std::string_view field, std::string& out) {
  if (!needs_quotes(field)) {
    out.append(field);
    return;
  }
  out.push_back('"');
  for (char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void row(std::span<const std::string> cells, std::string& out) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out.push_back(',');
    escape(cells[i], out);
  }
  out.push_back('\n');
}

}  // namespace engine::export_
