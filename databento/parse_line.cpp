#include "databento/parse_line.h"

#include "databento/object_text.h"
#include "databento/text.h"

namespace databento {

std::expected<dbn::Record, DatabentoError> parse_line(std::string_view line) {
  line = trim(line);
  dbn::Record record;
  if (line.empty()) return record;
  if (auto s = read_object_text(line, record); !s) {
    return std::unexpected(ParseError{.message = s.error().message()});
  }
  return record;
}

}  // namespace databento
