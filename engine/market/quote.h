// One contract's two-sided quote in one bar.
//
// Nothing is enforced about bid and ask: a crossed quote stays as delivered. Within a
// snapshot a contract is identified by expiry, right and strike.
#pragma once

#include "engine/market/timestamp.h"
#include "engine/types/option_type.h"

namespace engine::market {

struct Quote {
  double strike = 0;  // dollars
  double bid = 0;     // dollars per option
  double ask = 0;     // dollars per option
  DayNumber expiry = 0;
  types::OptionType right = types::OptionType::Call;
};

}  // namespace engine::market
