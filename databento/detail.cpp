/*
 * Gets the words of a refusal body. json_detail::read parses the body as a Reported object;
 * detail_of falls back to the trimmed body and cuts the result to kMaxCharacters code points.
 */
#include "databento/detail.h"

#include "databento/object_text.h"
#include "databento/text.h"
#include "platform/unicode/text.h"

namespace databento {
namespace json_detail {

std::optional<std::string> read(std::string_view body) {
  Reported reported;
  if (!read_object_text(body, reported)) return std::nullopt;
  return std::move(reported.detail);
}

}  // namespace json_detail

namespace {

constexpr std::size_t kMaxCharacters = 400;

}  // namespace

std::string detail_of(std::string_view body) {
  const std::optional<std::string> reported = json_detail::read(body);
  // Only the fallback body is trimmed; JSON detail words keep their own spaces.
  const std::string_view text = reported ? std::string_view(*reported) : trim(body);
  return std::string(platform::unicode::first_code_points(text, kMaxCharacters));
}

}  // namespace databento
