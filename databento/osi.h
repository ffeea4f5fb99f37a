// The OSI option symbol of a Databento contract definition, such as
// "SPXW  240308C04500000": the root padded with spaces to six characters, the expiry as
// YYMMDD, "C" or "P" for the right and the strike in thousandths of a dollar (8 digits).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/market/timestamp.h"
#include "engine/types/option_type.h"

namespace databento::osi {

// An option contract named by a definition record.
struct Contract {
  std::string root;                  // without the padding, e.g. "SPXW"
  engine::market::DayNumber expiry;  // the expiration day
  engine::types::OptionType right;
  double strike;  // dollars

  friend bool operator==(const Contract&, const Contract&) = default;
};

// The contract named by a raw symbol, or nothing when the symbol is not an option symbol.
// After white space is removed at both ends the symbol must be ASCII and at least 16
// bytes long (a root of one character or more before the 15 fixed characters); the right
// may be in either letter case; the month must be 1 to 12 and the day 1 to 31 (not checked
// against the month's length: the day number simply runs on); the year is 2000 + YY.
// Pure; safe from any thread.
std::optional<Contract> parse(std::string_view raw_symbol);

}  // namespace databento::osi
