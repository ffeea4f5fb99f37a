// The chain of a window of days built from the lines of Databento's answers: each day's
// contract definitions, then its 1-minute quote bars, turned into quote rows and, through
// put-call parity of the quotes themselves, the underlying's price at every bar.
//
// A "cbbo-1m" record gives the last best bid and offer of its minute, stamped at the
// minute's end: the record stamped 09:31:00 is the market as it stood at 09:31:00, so it is
// the bar of 09:31 (as ThetaData's row of 09:31 is). "cbbo-1m" prints no record for a minute
// in which a contract's best bid and offer did not change, so a contract's quote at a bar
// is its latest record at or before the bar's time within the day's range: the record of
// that bar, or one carried forward from an earlier minute of the same day. It is never
// carried into another day, never to a bar before the contract's first record of the day,
// and never past the end of the range the day's answer covered. A bar's quotes and its
// parity spot come from the same carried quotes, so a quiet contract is marked, entered
// and paired like any other.
//
// This is the part of a fetch that sees no network: the client feeds it the lines it
// streams (databento::Client), a benchmark or a test may feed it lines of its own. Each
// line is read once; a day's quote records are kept compactly until the day is settled.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "databento/dbn/record.h"
#include "databento/error.h"
#include "databento/parity.h"
#include "engine/market/snapshot.h"
#include "engine/market/timestamp.h"
#include "engine/types/option_type.h"
#include "feed/chain_request.h"
#include "feed/quote_row.h"

namespace databento {

class WindowChain {
 public:
  // Borrows `request` for the object's life. REQUIRES: the request passed validation
  // (feed::ChainRequest::validate), so its interval is one of the allowed ones.
  explicit WindowChain(const feed::ChainRequest& request);

  // Starts the day `day` of the window: the day before is settled into snapshots (see
  // snapshots()) and its contracts forgotten (definitions are asked for afresh every day).
  // REQUIRES: days are started in ascending order.
  void start_day(engine::market::DayNumber day);

  // One line of the day's "definition" answer. A line that cannot be read is the error
  // kind "parse". A blank line, a record without a header or without a raw symbol, or whose
  // symbol is not an OSI option symbol is skipped; so is a contract of another root
  // (compared byte for byte) or one expiring before the day or more than `max_dte` days
  // after it. A kept contract is filed under its instrument id, replacing an earlier one
  // (for all of the day's quotes of that id).
  std::expected<void, DatabentoError> add_definition(std::string_view line);

  // Whether the current day has kept any contract: without one, no quotes are asked for.
  bool has_contracts() const { return !contracts_.empty(); }

  // One line of the day's "cbbo-1m" answer. A line that cannot be read is the error kind
  // "parse". A record is skipped without a header, for an instrument the day did not keep,
  // or without a time. A record stamped at minute m (Eastern) is the bar of m, one stamped
  // inside a minute (later than m:00) first counts at the bar after it, so that no bar holds
  // a market later than its own time; it is kept when that bar falls on the day, from the
  // session's start to its end (a record stamped after the session's end enters no bar).
  // Its time decides the bars it counts for, not the order of the lines.
  std::expected<void, DatabentoError> add_quote(std::string_view line);

  // The day's quote answer covers its range only up to `end` (seconds since 1970-01-01
  // UTC, exclusive), as after a clamp: no bar is settled whose time is at or after it.
  // Without a call the day's bars run to the session's end.
  void end_quotes(std::int64_t end);

  // The window's snapshots in time order. A day gives a snapshot at each bar of the
  // request's grid (the session's start plus whole intervals, up to its end and the end of
  // the day's range) from its first kept record on, when the bar has a spot: every contract
  // quoted then (its latest record, the later line of two stamped in the same minute, has
  // a quote: dbn::Record::market, so an empty bid side is the bid 0), in the order the
  // contracts were first quoted that day; a latest record without an ask price leaves its
  // contract unquoted. For parity, only a two-sided quote (bid and ask both above 0) gives
  // its side of its expiry and strike the mid (bid + ask) / 2, so a pair enters parity only
  // when its call and its put both have a bid; a one-sided quote stays in the bar as bid 0
  // all the same. The bar's spot is parity::parity_spots of those mids (a bar without a
  // two-sided pair has none, and so no snapshot), and the bar is assembled with it
  // (feed::assemble::assemble), carrying the request's rate and dividend yield. Hands over
  // what the object gathered: call it once, at the end of the window.
  std::vector<engine::market::Snapshot> snapshots();

 private:
  // A kept contract; its root is the request's. `slot` numbers the contract's expiry and
  // strike among the day's, in the order of parity::Key (set in by_id_ only).
  struct Contract {
    engine::market::DayNumber expiry;
    engine::types::OptionType right;
    double strike;
    std::uint32_t slot = 0;
  };

  // One kept quote record of the day: its contract (its place in by_id_), the bar it first
  // counts at, and its bid and ask when it has a quote (dbn::Record::market).
  struct Quoted {
    std::uint32_t contract;
    engine::market::MinuteOfDay bar;
    bool priced;
    double bid;
    double ask;
  };

  void add_quote_record(const dbn::Record& record);
  void number_slots();
  void settle_day();
  void settle_bar(engine::market::Timestamp bar);

  const feed::ChainRequest& request_;
  engine::market::DayNumber day_ = 0;
  std::unordered_map<std::uint32_t, Contract> contracts_;
  // The day's contracts by id, frozen once quotes begin: a binary search in one block of
  // memory costs less per quote line than a hash table's scattered nodes.
  std::vector<std::pair<std::uint32_t, Contract>> by_id_;
  std::vector<parity::Key> slot_keys_;  // the day's expiries and strikes, ascending
  bool slots_numbered_ = false;

  // The day's kept records in the order read, and the end of its range (end_quotes).
  std::vector<Quoted> quoted_;
  std::optional<std::int64_t> range_end_;
  // The bar of the last quote's UTC minute (rounded up).
  std::optional<std::int64_t> last_utc_minute_;
  engine::market::Timestamp last_bar_;

  // Settling a day, bar by bar; the buffers are reused from bar to bar.
  std::vector<std::uint32_t> latest_;  // per contract: its latest record in quoted_
  std::vector<std::uint32_t> live_;    // the contracts quoted so far, in first-quote order
  std::vector<feed::QuoteRow> rows_;
  std::vector<parity::Pair> pairs_;     // by slot
  std::vector<std::uint32_t> touched_;  // the slots pairs_ holds mids for
  parity::BarPairs bar_pairs_;          // pairs_ in key order, for parity

  std::vector<engine::market::Snapshot> out_;
};

}  // namespace databento
