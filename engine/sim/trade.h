// A closed position as a backtest reports it: its legs, values, costs and why it closed.
//
// Values are signed: long legs count positive and short legs negative, per option times
// the contract multiplier, so a position opened for a credit has a negative entry value
// and pnl = exit_value - entry_value - commissions.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/market/timestamp.h"
#include "engine/types/option_type.h"
#include "engine/types/side.h"
#include "platform/json/json.h"

namespace engine::sim {

// Why a trade closed. Stored format: the JSON names "profit_target", "stop_loss",
// "time_of_day", "dte", "max_days", "expiry" and "end_of_data" never change.
enum class ExitReason : std::uint8_t {
  ProfitTarget,  // its value gained the profit-target percentage
  StopLoss,      // its value lost the stop-loss percentage
  TimeOfDay,     // the exit time of day was reached
  Dte,           // the days to its nearest leg expiry fell to the exit limit
  MaxDays,       // it had been held for the exit rule's number of days
  Expiry,        // a leg reached its expiration
  EndOfData,     // the chain ended while it was open
};

struct TradeLeg {
  types::OptionType option_type = types::OptionType::Call;
  types::Side side = types::Side::Long;
  std::uint32_t quantity = 0;  // the strategy leg's quantity times the position's contracts
  double strike = 0;
  market::DayNumber expiry = 0;
  double entry_price = 0;  // fill of one option at entry, before the multiplier
  double exit_price = 0;   // closing mark of one option, or its intrinsic value at expiry

  friend bool operator==(const TradeLeg&, const TradeLeg&) = default;
};

struct Trade {
  market::Timestamp entry_time;  // the bar at which the position opened
  // The bar at which it closed, or for a stop-loss or profit-target crossing placed between
  // two bars the interpolated minute, with its second in `exit_second` (0 otherwise).
  market::Timestamp exit_time;
  std::uint16_t exit_second = 0;
  ExitReason reason = ExitReason::EndOfData;
  double entry_value = 0;
  double exit_value = 0;
  double commissions = 0;      // paid at entry plus paid at exit
  double pnl = 0;              // exit_value - entry_value - commissions
  double margin = 0;           // held while open, fixed at entry
  std::vector<TradeLeg> legs;  // in the strategy's leg order

  friend bool operator==(const Trade&, const Trade&) = default;
};

constexpr auto json_declaration(std::type_identity<ExitReason>) {
  return platform::json::enumeration<ExitReason>("enum ExitReason",
                                                 {{ExitReason::ProfitTarget, "profit_target"},
                                                  {ExitReason::StopLoss, "stop_loss"},
                                                  {ExitReason::TimeOfDay, "time_of_day"},
                                                  {ExitReason::Dte, "dte"},
                                                  {ExitReason::MaxDays, "max_days"},
                                                  {ExitReason::Expiry, "expiry"},
                                                  {ExitReason::EndOfData, "end_of_data"}});
}

constexpr auto json_declaration(std::type_identity<TradeLeg>) {
  using namespace platform::json;
  return record<TradeLeg>(
      "struct TradeLeg", required("option_type", &TradeLeg::option_type),
      required("side", &TradeLeg::side), required("quantity", &TradeLeg::quantity),
      required("strike", &TradeLeg::strike), required("expiry", &TradeLeg::expiry),
      required("entry_price", &TradeLeg::entry_price),
      required("exit_price", &TradeLeg::exit_price));
}

// A trade read without `exit_second` gets 0; "exit_second": null is refused.
constexpr auto json_declaration(std::type_identity<Trade>) {
  using namespace platform::json;
  return record<Trade>(
      "struct Trade", required("entry_time", &Trade::entry_time),
      required("exit_time", &Trade::exit_time), defaulted("exit_second", &Trade::exit_second),
      required("reason", &Trade::reason), required("entry_value", &Trade::entry_value),
      required("exit_value", &Trade::exit_value), required("commissions", &Trade::commissions),
      required("pnl", &Trade::pnl), required("margin", &Trade::margin),
      required("legs", &Trade::legs));
}

}  // namespace engine::sim
