// The pages a fake ThetaData Terminal answers with, in the shapes the terminal documents for
// API versions 2 and 3, rendered from a small deterministic market: every listed expiration
// has the same strikes in both rights, every day it trades has one quote per contract per
// bar, and the underlying has a price at every bar (a stock's as the bar opening then).
// Like the exchanges, the market is shut on Good Friday: that day has no bars. Unlike them
// it trades on Saturdays and Sundays too, unless told not to (FakeRange::weekends), so that
// a test may take any run of days.
//
// For tests and benchmarks of the ThetaData client (testing/fake_terminal.h serves these
// pages over HTTP). Pure functions; callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/market/timestamp.h"
#include "engine/types/option_type.h"

namespace testing_support {

struct FakeQuote {
  engine::market::DayNumber day = 0;
  engine::market::MinuteOfDay minute = 0;
  engine::market::DayNumber expiration = 0;
  double strike = 0;
  engine::types::OptionType right = engine::types::OptionType::Call;
  double bid = 0;
  double ask = 0;
};

// What the quotes of a request cover.
struct FakeRange {
  engine::market::DayNumber first_day = 0;
  engine::market::DayNumber last_day = 0;
  engine::market::MinuteOfDay start_minute = 570;
  engine::market::MinuteOfDay end_minute = 960;
  std::uint16_t interval_minutes = 1;
  bool weekends = true;  // Saturdays and Sundays have bars
};

struct FakeMarket {
  std::string root = "SPXW";
  // The expiration list as the terminal gives it (any order, duplicates allowed).
  std::vector<engine::market::DayNumber> expirations;
  std::vector<double> strikes = {4700, 4710};
  // Whether Saturdays and Sundays have quotes and prices; the terminal's have none.
  bool weekends = true;
  // Changes a quote before it is served (to cross it, move it off the session, ...).
  std::function<void(FakeQuote&)> tweak;
};

// The quotes of the given expirations over `range`, contract by contract (expiration,
// strike, call before put), each contract's quotes by day and minute.
std::vector<FakeQuote> fake_quotes(const FakeMarket& market,
                                   std::span<const engine::market::DayNumber> expirations,
                                   const FakeRange& range);

// The underlying's price at a bar (always above zero): an index's price at the bar's time,
// or the open of a stock's bar stamped then (its close is later, and higher).
double fake_spot(engine::market::DayNumber day, engine::market::MinuteOfDay minute);

// The bars of `range`, day by day, the days the market is shut left out.
std::vector<engine::market::Timestamp> fake_bars(const FakeRange& range);

// Whether `day` is Good Friday, by Gauss's Easter formula (not the engine's computus, so
// that the fake and the client do not share a mistake).
bool fake_good_friday(engine::market::DayNumber day);

enum class ChainForm {
  Grouped,  // one record per contract with its ticks under `data`
  Flat,     // one record per quote
  Mixed,    // contracts alternately grouped and flat
};

// Version 3: {"response": [...]} pages.
std::string v3_chain_page(std::span<const FakeQuote> quotes, ChainForm form);
std::string v3_expirations_page(std::span<const engine::market::DayNumber> expirations);
// Index pages carry `price`; stock pages carry OHLC bars stamped at their opening time, the
// open and the close apart (fake_spot).
std::string v3_price_page(const FakeRange& range, bool index);

// Version 2: {"header": {...}, "response": [...]} pages; `next_page` empty for the last.
std::string v2_bulk_page(std::span<const FakeQuote> quotes, const std::string& next_page);
// Expirations alternately as integers and as strings of digits.
std::string v2_expirations_page(std::span<const engine::market::DayNumber> expirations);
std::string v2_price_page(const FakeRange& range, bool index);

}  // namespace testing_support
