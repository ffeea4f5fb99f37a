/*
 * Builds the shared load fixture: the window request from a fixed first day over kLoadDays days,
 * and a fake terminal given daily expirations and 128 strikes, with cached answers. load_terminal
 * builds it once, runs one untimed load into its cache, keeps the fake's request targets, and
 * aborts when that load fails.
 */
#include "bench/load_fixture.h"

#include <cstdlib>

#include "engine/market/calendar.h"

namespace bench_support {

namespace {

const engine::market::DayNumber kFirst = engine::market::days_from_civil(2024, 1, 2);

}  // namespace

feed::ChainRequest load_window_request() {
  return {.option_root = "SPXW",
          .underlying = feed::underlying::Index{"SPX"},
          .start = kFirst,
          .end = kFirst + kLoadDays - 1,
          .interval_minutes = 1,
          .max_dte = 2,  // 391 bars x 3 = 1,173: a small request
          .session_start_minute = 570,
          .session_end_minute = 960,
          .rate = 0.05,
          .dividend_yield = 0.013};
}

LoadTerminal::LoadTerminal() {
  fake.cache_answers = true;
  // Gives 23 daily expirations, kFirst to kFirst+22, so the window's last day, kFirst+19, still
  // has expiries two days ahead; strikes run 4500 to 5135 in steps of 5.
  for (int d = 0; d < kLoadDays + 3; ++d) fake.market.expirations.push_back(kFirst + d);
  fake.market.strikes.clear();
  for (int i = 0; i < 128; ++i) fake.market.strikes.push_back(4500 + 5.0 * i);
  addresses.terminal_base_url = fake.base_url();
}

LoadTerminal& load_terminal() {
  static LoadTerminal t;  // destroyed at exit, which removes the filled cache
  // Runs once, after t is built, so later calls reuse the filled cache.
  static const bool filled = [] {
    auto loaded = quandrel_lib::load_window(
        quandrel_lib::vendor::ThetaData{thetadata::ApiVersion::V3}, load_window_request(),
        t.filled_state, [](const quandrel_lib::LoadProgress&) {}, t.addresses);
    if (!loaded) return false;
    t.requests = t.fake.targets();
    return true;
  }();
  if (!filled) std::abort();
  return t;
}

}  // namespace bench_support
