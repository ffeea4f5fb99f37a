#include "store/day/day_meta.h"

#include "platform/json/json.h"

namespace store::day {

std::expected<std::optional<DayMeta>, std::string> read_day_meta(std::string_view text) {
  // The version decides how the rest is read, so it is looked at before anything else.
  auto value = platform::json::parse(text);
  if (!value) return std::unexpected(value.error().message());
  const platform::json::Value* version = nullptr;
  if (value->kind() == platform::json::Kind::Array && !value->as_array().empty()) {
    version = &value->as_array().front();
  } else {
    version = value->find("format_version");
  }
  if (version == nullptr || version->kind() != platform::json::Kind::Number ||
      version->as_number().number_class() == platform::json::NumberClass::Float) {
    return std::unexpected("no format_version");
  }
  const std::optional<std::uint64_t> number = version->as_number().as_u64();
  if (!number || *number > kFormatVersion) return std::nullopt;  // negative, or later

  // From the text again, so that a member given twice is refused.
  auto meta = platform::json::from_text<DayMeta>(text);
  if (!meta) {
    // An earlier format's record of another shape is no damage: the day stays, unread.
    if (*number < kFormatVersion) return std::nullopt;
    return std::unexpected(meta.error().message());
  }
  return std::optional<DayMeta>(std::move(*meta));
}

}  // namespace store::day
