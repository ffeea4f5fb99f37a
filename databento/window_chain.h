// The chain of a window of days built from the lines of Databento's answers: each day's
// contract definitions, then its 1-minute quote bars, turned into quote rows and, through
// put-call parity of the quotes themselves, the underlying's price at every bar.
//
// This is the part of a fetch that sees no network: the client feeds it the lines it
// streams (databento::Client), a benchmark or a test may feed it lines of its own.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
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

  // Starts the day `day` of the window: the contracts of the day before are forgotten
  // (definitions are asked for afresh every day), the bars read so far are kept.
  void start_day(engine::market::DayNumber day);

  // One line of the day's "definition" answer. A line that cannot be read is the error
  // kind "parse". A blank line, a record without a header or without a raw symbol, or whose
  // symbol is not an OSI option symbol is skipped; so is a contract of another root
  // (compared byte for byte) or one expiring before the day or more than `max_dte` days
  // after it. A kept contract is filed under its instrument id, replacing an earlier one.
  std::expected<void, DatabentoError> add_definition(std::string_view line);

  // Whether the current day has kept any contract: without one, no quotes are asked for.
  bool has_contracts() const { return !contracts_.empty(); }

  // One line of the day's "cbbo-1m" answer. A line that cannot be read is the error kind
  // "parse". A record is skipped without a header, for an instrument the day did not keep,
  // without a time, without a two-sided quote, or when its bar falls outside the day's
  // session or off the request's interval grid. A record stamped at minute m labels the bar
  // m - 1 (the bar ending at 09:31 Eastern is the bar of 09:30).
  std::expected<void, DatabentoError> add_quote(std::string_view line);

  // The window's snapshots in time order: the rows assembled with the spots that parity
  // gives (feed::assemble::assemble); a bar without a spot gives no snapshot. Every
  // snapshot carries the request's rate and dividend yield. For parity, a row whose ask is
  // positive gives its side of its expiry and strike the mid (ask + max(bid, 0)) / 2 at its
  // bar, a later row of the same contract and bar replacing it. Hands over what the object
  // gathered: call it once, at the end of the window.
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

  // A bar whose lines have been read. Quote lines arrive bar by bar, so a bar is settled
  // when the next one starts: parity on its mids, then the assembly of its rows, keeping
  // only the snapshot (a whole day's rows and mids held to the end would cost far more
  // memory than the snapshots themselves). A bar whose lines come in more than one stretch
  // keeps all its rows instead and is settled once, at the end.
  struct ClosedBar {
    std::optional<engine::market::Snapshot> snapshot;
    // The rows of a bar without a snapshot (a later stretch may give it a spot), or, once
    // reopened, of every stretch in order.
    std::vector<feed::QuoteRow> rows;
    bool reopened = false;
  };

  void add_quote_record(const dbn::Record& record);
  void number_slots();
  void close_bar();
  std::vector<parity::Spot> open_bar_spot();

  const feed::ChainRequest& request_;
  engine::market::DayNumber day_ = 0;
  std::unordered_map<std::uint32_t, Contract> contracts_;
  // The day's contracts by id, frozen once quotes begin: a binary search in one block of
  // memory costs less per quote line than a hash table's scattered nodes.
  std::vector<std::pair<std::uint32_t, Contract>> by_id_;
  std::map<engine::market::Timestamp, ClosedBar> closed_;

  // The bar of the last quote's UTC minute.
  std::optional<std::int64_t> last_utc_minute_;
  engine::market::Timestamp last_bar_;

  // The bar being read: its rows, and its mids gathered by slot, sparing a map search per
  // line. The buffers are reused from bar to bar.
  std::vector<parity::Key> slot_keys_;  // the day's expiries and strikes, ascending
  bool slots_numbered_ = false;
  std::optional<engine::market::Timestamp> open_bar_;
  std::vector<feed::QuoteRow> open_rows_;
  std::vector<parity::Pair> open_pairs_;  // by slot
  std::vector<std::uint32_t> touched_;    // the slots open_pairs_ holds mids for
  parity::BarPairs open_bar_pairs_;       // open_pairs_ in key order, for parity
};

}  // namespace databento
