// Fuzz target of platform/json: the document reader, the typed readers of records and
// numbers, and the writer. Whatever the reader takes, the writer writes as text that reads
// back, and writing that again gives the same text; a record read from text reads back
// equal from the text written for it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/driver.h"
#include "platform/json/json.h"

namespace {

namespace json = platform::json;

struct Sample {
  std::string name;
  std::optional<std::vector<double>> values;
  std::optional<std::uint32_t> count;
  std::optional<std::int64_t> offset;
  std::optional<bool> flag;
  friend bool operator==(const Sample&, const Sample&) = default;
};

constexpr auto json_declaration(std::type_identity<Sample>) {
  using namespace platform::json;
  return record<Sample>("struct Sample", required("name", &Sample::name),
                        optional("values", &Sample::values), optional("count", &Sample::count),
                        optional("offset", &Sample::offset), optional("flag", &Sample::flag));
}

// A value read from text reads back equal from the text written for it.
template <class T>
void typed_round_trip(std::string_view text) {
  const auto value = json::from_text<T>(text);
  if (!value) return;
  const auto again = json::from_text<T>(json::to_text(*value));
  fuzz::check(again.has_value() && *again == *value, "a typed value reads back equal");
}

}  // namespace

void fuzz::fuzz_one(std::span<const std::uint8_t> input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  if (const auto value = json::parse(text)) {
    const std::string written = json::to_text(*value);
    const auto reread = json::parse(written);
    fuzz::check(reread.has_value(), "written text parses");
    fuzz::check(json::to_text(*reread) == written, "writing is a fixed point");
    const auto pretty = json::parse(json::to_pretty_text(*value));
    fuzz::check(pretty.has_value() && json::to_text(*pretty) == written,
                "pretty text reads as the compact text");
  }
  typed_round_trip<Sample>(text);
  typed_round_trip<std::vector<std::int32_t>>(text);
  typed_round_trip<std::uint64_t>(text);
  typed_round_trip<std::string>(text);
  typed_round_trip<double>(text);
}
