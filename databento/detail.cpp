#include "databento/detail.h"

#include "databento/object_text.h"
#include "databento/text.h"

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

// The first `count` characters: the text up to the start of character count + 1. A byte
// of the form 10xxxxxx continues a character; every other byte starts one.
std::string_view first_characters(std::string_view text, std::size_t count) {
  std::size_t starts = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && starts++ == count) {
      return text.substr(0, i);
    }
  }
  return text;
}

}  // namespace

std::string detail_of(std::string_view body) {
  const std::optional<std::string> reported = json_detail::read(body);
  const std::string_view text = reported ? std::string_view(*reported) : trim(body);
  return std::string(first_characters(text, kMaxCharacters));
}

}  // namespace databento
