// One contract's quote at one bar, as a vendor parser produces it before assembly.
#pragma once

#include "engine/market/timestamp.h"
#include "engine/types/option_type.h"

namespace feed {

struct QuoteRow {
  engine::market::Timestamp time;  // the bar
  double strike = 0;               // dollars
  double bid = 0;                  // dollars per option, as the vendor reported it
  double ask = 0;                  // dollars per option
  engine::market::DayNumber expiry = 0;
  engine::types::OptionType right = engine::types::OptionType::Call;
};

}  // namespace feed
