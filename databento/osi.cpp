/*
 * Parses OSI option symbols. The fixed 15-byte tail is read from the end of the trimmed symbol, so
 * the root's padding may be any width, even none. Date, right and strike are checked, then the
 * date becomes a day number and the strike thousandths become dollars.
 */
#include "databento/osi.h"

#include <cstdint>

#include "databento/text.h"
#include "engine/market/calendar.h"

namespace databento::osi {
namespace {

// 6 date digits, 1 right letter and 8 strike digits make 15.
constexpr std::size_t kFixedLength = 15;  // YYMMDD, the right, 8 strike digits

std::optional<engine::types::OptionType> right_of(char letter) {
  switch (letter) {
    case 'C':
    case 'c':
      return engine::types::OptionType::Call;
    case 'P':
    case 'p':
      return engine::types::OptionType::Put;
    default:
      return std::nullopt;
  }
}

// Any byte above 0x7f fails, so a UTF-8 root such as "SPXÉ" is refused.
bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) > 0x7f) return false;
  }
  return true;
}

}  // namespace

std::optional<Contract> parse(std::string_view raw_symbol) {
  const std::string_view symbol = trim(raw_symbol);
  // A length of 15 or less leaves no root byte, so at least 16 bytes are required.
  if (symbol.size() <= kFixedLength || !is_ascii(symbol)) return std::nullopt;

  const std::string_view fixed = symbol.substr(symbol.size() - kFixedLength);
  const std::optional<std::int64_t> yy = parse_digits(fixed.substr(0, 2));
  const std::optional<std::int64_t> month = parse_digits(fixed.substr(2, 2));
  const std::optional<std::int64_t> day = parse_digits(fixed.substr(4, 2));
  const std::optional<engine::types::OptionType> right = right_of(fixed[6]);
  // Worked: "04500000" is 4500000 thousandths, which becomes a strike of 4500.0 dollars.
  const std::optional<std::int64_t> thousandths = parse_digits(fixed.substr(7, 8));
  // Day 31 passes for every month, so an impossible date runs on into the next month when
  // converted. The year is 2000 + YY, so "000101" is day 10957.
  if (!yy || !month || *month < 1 || *month > 12 || !day || *day < 1 || *day > 31 || !right ||
      !thousandths) {
    return std::nullopt;
  }

  // The root never ends up empty: trimming left its first byte a non-space.
  return Contract{
      .root = std::string(trim(symbol.substr(0, symbol.size() - kFixedLength))),
      .expiry = engine::market::days_from_civil(static_cast<std::int32_t>(2000 + *yy),
                                                static_cast<std::uint32_t>(*month),
                                                static_cast<std::uint32_t>(*day)),
      .right = *right,
      .strike = static_cast<double>(*thousandths) / 1000.0,
  };
}

}  // namespace databento::osi
