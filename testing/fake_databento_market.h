// The market of a fake ThetaData Terminal (testing/fake_terminal_pages.h) served by the fake
// Databento API (testing/fake_databento.h) as the historical API serves a market, so that
// a test can load the same market from both vendors and compare what comes out.
//
// For each day of the range: the definitions of the market's contracts listed on it (every
// expiration from the day on, both rights of every strike; instrument ids 1, 2, ... in the
// order of fake_quotes), received at 05:00 Eastern; then their "cbbo-1m" records. A record
// gives the last best bid and offer of its minute and is stamped at the minute's end, so the
// terminal's quote of bar m (the market at m:00) is the record stamped m:00 (UTC of Eastern
// m), from the range's first bar to its last; a minute in which a contract's quote did not
// change prints no record of it, as on the vendor. After the last bar, every contract has
// one record more, stamped a minute later with an after-hours market of 0.05 x 0.95
// (kAfterHoursBid, kAfterHoursAsk), which no bar of the session may hold.
//
// Eastern time is converted by the fake's own rule (summer from the second Sunday of March
// to the first Sunday of November), not the client's. Callable from any thread.
#pragma once

#include "testing/fake_databento.h"
#include "testing/fake_terminal_pages.h"

namespace testing_support::fake_databento {

inline constexpr double kAfterHoursBid = 0.05;
inline constexpr double kAfterHoursAsk = 0.95;

// Adds the range's definitions and quote records of `market` to `api`. The range's interval
// is not used: the records are one a minute.
void hold_market(FakeDatabento& api, const FakeMarket& market, const FakeRange& range);

}  // namespace testing_support::fake_databento
