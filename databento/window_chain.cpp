#include "databento/window_chain.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "databento/dbn/quick_quote.h"
#include "databento/eastern.h"
#include "databento/floor_div.h"
#include "databento/osi.h"
#include "databento/parse_line.h"
#include "engine/market/calendar.h"
#include "feed/assemble.h"

namespace databento {
namespace {

using engine::market::MinuteOfDay;

using engine::market::Snapshot;
using engine::market::Timestamp;

// The bar a record stamped at `stamp` belongs to: the minute before.
Timestamp bar_of(Timestamp stamp) {
  if (stamp.minute_et > 0)
    return Timestamp{stamp.date, static_cast<MinuteOfDay>(stamp.minute_et - 1)};
  return Timestamp{stamp.date - 1, 1439};
}

// The mid that parity takes from a row whose ask is positive.
double mid_of(double bid, double ask) { return (ask + std::max(bid, 0.0)) / 2; }

}  // namespace

WindowChain::WindowChain(const feed::ChainRequest& request) : request_(request) {}

void WindowChain::start_day(engine::market::DayNumber day) {
  close_bar();
  day_ = day;
  contracts_.clear();
  slots_numbered_ = false;
}

std::expected<void, DatabentoError> WindowChain::add_definition(std::string_view line) {
  auto record = parse_line(line);
  if (!record) return std::unexpected(std::move(record.error()));
  if (!record->hd || !record->raw_symbol) return {};
  std::optional<osi::Contract> contract = osi::parse(*record->raw_symbol);
  if (!contract || contract->root != request_.option_root) return {};
  // In 64 bits: a day near the end of the 32-bit range plus a long reach must not wrap.
  const std::int64_t last_expiry = std::int64_t{day_} + request_.max_dte;
  if (contract->expiry < day_ || contract->expiry > last_expiry) return {};
  if (slots_numbered_) {  // a definition among the quotes: number the slots anew
    close_bar();
    slots_numbered_ = false;
  }
  contracts_.insert_or_assign(
      record->hd->instrument_id,
      Contract{.expiry = contract->expiry, .right = contract->right, .strike = contract->strike});
  return {};
}

std::expected<void, DatabentoError> WindowChain::add_quote(std::string_view line) {
  dbn::Record quick;
  if (dbn::read_quote_quickly(line, quick)) {
    add_quote_record(quick);
    return {};
  }
  auto general = parse_line(line);
  if (!general) return std::unexpected(std::move(general.error()));
  add_quote_record(*general);
  return {};
}

void WindowChain::add_quote_record(const dbn::Record& record) {
  if (!record.hd) return;
  if (!slots_numbered_) number_slots();
  const std::uint32_t id = record.hd->instrument_id;
  const auto contract = std::lower_bound(by_id_.begin(), by_id_.end(), id,
                                         [](const std::pair<std::uint32_t, Contract>& entry,
                                            std::uint32_t key) { return entry.first < key; });
  if (contract == by_id_.end() || contract->first != id) return;
  const std::optional<std::int64_t> seconds = record.utc_seconds();
  if (!seconds) return;
  // A bar's records share their minute: convert each UTC minute once.
  const std::int64_t utc_minute = floor_div(*seconds, 60);
  if (utc_minute != last_utc_minute_) {
    last_utc_minute_ = utc_minute;
    last_bar_ = bar_of(eastern::eastern_from_utc_seconds(utc_minute * 60));
  }
  const Timestamp bar = last_bar_;
  if (bar.date != day_ || bar.minute_et < request_.session_start_minute ||
      bar.minute_et > request_.session_end_minute ||
      (bar.minute_et - request_.session_start_minute) % request_.interval_minutes != 0) {
    return;
  }
  const std::optional<dbn::BidAsk> market = record.market();
  if (!market) return;

  if (open_bar_ != bar) {
    close_bar();
    open_bar_ = bar;
  }
  const Contract& c = contract->second;
  open_rows_.push_back(feed::QuoteRow{.time = bar,
                                      .strike = c.strike,
                                      .bid = market->bid,
                                      .ask = market->ask,
                                      .expiry = c.expiry,
                                      .right = c.right});
  if (market->ask > 0) {
    parity::Pair& pair = open_pairs_[c.slot];
    if (!pair.call && !pair.put) touched_.push_back(c.slot);
    (c.right == engine::types::OptionType::Call ? pair.call : pair.put) =
        mid_of(market->bid, market->ask);
  }
}

void WindowChain::number_slots() {
  slot_keys_.clear();
  for (const auto& [id, c] : contracts_) slot_keys_.push_back(parity::Key::of(c.expiry, c.strike));
  std::sort(slot_keys_.begin(), slot_keys_.end());
  slot_keys_.erase(std::unique(slot_keys_.begin(), slot_keys_.end()), slot_keys_.end());
  by_id_.assign(contracts_.begin(), contracts_.end());
  std::sort(by_id_.begin(), by_id_.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [id, c] : by_id_) {
    const auto at =
        std::lower_bound(slot_keys_.begin(), slot_keys_.end(), parity::Key::of(c.expiry, c.strike));
    c.slot = static_cast<std::uint32_t>(at - slot_keys_.begin());
  }
  open_pairs_.assign(slot_keys_.size(), parity::Pair{});
  slots_numbered_ = true;
}

std::vector<parity::Spot> WindowChain::open_bar_spot() {
  // Slots in ascending order are keys in ascending order.
  std::sort(touched_.begin(), touched_.end());
  open_bar_pairs_.clear();
  for (const std::uint32_t slot : touched_) {
    open_bar_pairs_.emplace_back(slot_keys_[slot], open_pairs_[slot]);
  }
  parity::Bars bars;
  auto& pairs = bars[*open_bar_];
  pairs.swap(open_bar_pairs_);  // lent to parity, then taken back with its capacity
  std::vector<parity::Spot> spot =
      parity::parity_spots(bars, request_.rate, request_.dividend_yield);
  pairs.swap(open_bar_pairs_);
  return spot;
}

void WindowChain::close_bar() {
  if (!open_bar_) return;
  auto [at, first_stretch] = closed_.try_emplace(*open_bar_);
  ClosedBar& closed = at->second;
  if (first_stretch) {
    std::vector<Snapshot> made = feed::assemble::assemble(open_bar_spot(), open_rows_,
                                                          request_.rate, request_.dividend_yield);
    if (!made.empty()) {
      closed.snapshot = std::move(made.front());
    } else {
      closed.rows = open_rows_;
    }
  } else {
    if (!closed.reopened && closed.snapshot) {
      // The snapshot holds the usable rows of the earlier stretch, in their order (the
      // others count neither for parity nor for the assembly).
      for (const engine::market::Quote& q : closed.snapshot->quotes) {
        closed.rows.push_back(feed::QuoteRow{.time = *open_bar_,
                                             .strike = q.strike,
                                             .bid = q.bid,
                                             .ask = q.ask,
                                             .expiry = q.expiry,
                                             .right = q.right});
      }
      closed.snapshot.reset();
    }
    closed.reopened = true;
    closed.rows.insert(closed.rows.end(), open_rows_.begin(), open_rows_.end());
  }
  open_rows_.clear();
  for (const std::uint32_t slot : touched_) open_pairs_[slot] = parity::Pair{};
  touched_.clear();
  open_bar_.reset();
}

std::vector<Snapshot> WindowChain::snapshots() {
  close_bar();
  std::vector<Snapshot> out;
  // The bars read in more than one stretch, settled together as a whole window would be.
  std::vector<feed::QuoteRow> reopened_rows;
  parity::Bars reopened_mids;
  for (auto& [bar, closed] : closed_) {
    if (closed.snapshot) out.push_back(std::move(*closed.snapshot));
    if (!closed.reopened) continue;
    std::map<parity::Key, parity::Pair> mids;
    for (const feed::QuoteRow& row : closed.rows) {
      if (!(row.ask > 0)) continue;
      parity::Pair& pair = mids[parity::Key::of(row.expiry, row.strike)];
      (row.right == engine::types::OptionType::Call ? pair.call : pair.put) =
          mid_of(row.bid, row.ask);
    }
    reopened_mids[bar].assign(mids.begin(), mids.end());
    reopened_rows.insert(reopened_rows.end(), closed.rows.begin(), closed.rows.end());
  }
  closed_.clear();
  if (!reopened_rows.empty()) {
    const std::vector<parity::Spot> spots =
        parity::parity_spots(reopened_mids, request_.rate, request_.dividend_yield);
    std::vector<Snapshot> settled =
        feed::assemble::assemble(spots, reopened_rows, request_.rate, request_.dividend_yield);
    std::move(settled.begin(), settled.end(), std::back_inserter(out));
    std::sort(out.begin(), out.end(),
              [](const Snapshot& a, const Snapshot& b) { return a.time < b.time; });
  }
  return out;
}

}  // namespace databento
