#include "databento/window_chain.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "databento/dbn/quick_quote.h"
#include "databento/eastern.h"
#include "databento/floor_div.h"
#include "databento/osi.h"
#include "databento/parse_line.h"
#include "feed/assemble.h"

namespace databento {
namespace {

using engine::market::MinuteOfDay;
using engine::market::Snapshot;
using engine::market::Timestamp;

constexpr unsigned kLastMinuteOfDay = 1439;
constexpr std::uint32_t kUnquoted = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t kSecondsPerMinute = 60;

// The Eastern bar of a UTC minute (minutes since 1970-01-01 UTC).
Timestamp bar_at(std::int64_t utc_minute) {
  return eastern::eastern_from_utc_seconds(utc_minute * kSecondsPerMinute);
}

// Whether a quote enters parity: both of its sides are real prices. A one-sided market
// (bid 0) says nothing of where the option's value lies between 0 and its ask.
bool two_sided(double bid, double ask) { return bid > 0 && ask > 0; }

}  // namespace

WindowChain::WindowChain(const feed::ChainRequest& request) : request_(request) {}

void WindowChain::start_day(engine::market::DayNumber day) {
  settle_day();
  day_ = day;
  contracts_.clear();
  slots_numbered_ = false;
  range_end_.reset();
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
  // A definition among the quotes: the slots are numbered anew before the next quote.
  slots_numbered_ = false;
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

void WindowChain::end_quotes(std::int64_t end) { range_end_ = end; }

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
  // The market a record shows stands from its stamp on: a record stamped on a minute (as
  // every cbbo-1m record is, at the end of its interval) is that minute's bar, one stamped
  // inside a minute first counts at the next. (Record times lie within +-2^34 s, so adding
  // 59 cannot overflow.) A bar's records share their minute: convert each UTC minute once.
  const std::int64_t utc_minute = floor_div(*seconds + kSecondsPerMinute - 1, kSecondsPerMinute);
  if (utc_minute != last_utc_minute_) {
    last_utc_minute_ = utc_minute;
    last_bar_ = bar_at(utc_minute);
  }
  const Timestamp bar = last_bar_;
  // Nothing from before the session's start or after its end enters a bar.
  if (bar.date != day_ || bar.minute_et < request_.session_start_minute ||
      bar.minute_et > request_.session_end_minute) {
    return;
  }
  const std::optional<dbn::BidAsk> market = record.market();
  quoted_.push_back(Quoted{.contract = static_cast<std::uint32_t>(contract - by_id_.begin()),
                           .bar = bar.minute_et,
                           .priced = market.has_value(),
                           .bid = market ? market->bid : 0,
                           .ask = market ? market->ask : 0});
}

void WindowChain::number_slots() {
  // The ids of the records kept so far, to find their contracts again once renumbered.
  std::vector<std::uint32_t> ids_before;
  if (!quoted_.empty()) {
    for (const auto& [id, c] : by_id_) ids_before.push_back(id);
  }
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
  // A definition replaces but never removes an id, so every one is still there.
  for (Quoted& q : quoted_) {
    const auto at = std::lower_bound(by_id_.begin(), by_id_.end(), ids_before[q.contract],
                                     [](const std::pair<std::uint32_t, Contract>& entry,
                                        std::uint32_t key) { return entry.first < key; });
    q.contract = static_cast<std::uint32_t>(at - by_id_.begin());
  }
  pairs_.assign(slot_keys_.size(), parity::Pair{});
  slots_numbered_ = true;
}

void WindowChain::settle_day() {
  if (quoted_.empty()) return;
  if (!slots_numbered_) number_slots();
  // Lines come in time order; any that did not are put in it, those of a minute keeping
  // the order they were read in (the later one is the contract's latest).
  const auto by_bar = [](const Quoted& a, const Quoted& b) { return a.bar < b.bar; };
  if (!std::is_sorted(quoted_.begin(), quoted_.end(), by_bar)) {
    std::stable_sort(quoted_.begin(), quoted_.end(), by_bar);
  }

  const unsigned start = request_.session_start_minute;
  const unsigned step = request_.interval_minutes;
  unsigned last = std::min<unsigned>(request_.session_end_minute, kLastMinuteOfDay);
  if (range_end_) {
    // The last bar the range covers is the last whose time lies before the range's end.
    const Timestamp final_bar = bar_at(floor_div(*range_end_ - 1, kSecondsPerMinute));
    if (final_bar.date < day_) {
      quoted_.clear();
      return;
    }
    if (final_bar.date == day_) last = std::min<unsigned>(last, final_bar.minute_et);
  }
  const unsigned first_quoted = quoted_.front().bar;
  unsigned bar = start;
  if (first_quoted > start) bar += (first_quoted - start + step - 1) / step * step;

  latest_.assign(by_id_.size(), kUnquoted);
  live_.clear();
  std::size_t next = 0;
  for (; bar <= last; bar += step) {
    for (; next < quoted_.size() && quoted_[next].bar <= bar; ++next) {
      std::uint32_t& latest = latest_[quoted_[next].contract];
      if (latest == kUnquoted) live_.push_back(quoted_[next].contract);
      latest = static_cast<std::uint32_t>(next);
    }
    settle_bar(Timestamp{day_, static_cast<MinuteOfDay>(bar)});
  }
  quoted_.clear();
}

void WindowChain::settle_bar(Timestamp bar) {
  rows_.clear();
  for (const std::uint32_t contract : live_) {
    const Quoted& q = quoted_[latest_[contract]];
    if (!q.priced) continue;
    const Contract& c = by_id_[contract].second;
    rows_.push_back(feed::QuoteRow{.time = bar,
                                   .strike = c.strike,
                                   .bid = q.bid,
                                   .ask = q.ask,
                                   .expiry = c.expiry,
                                   .right = c.right});
    if (two_sided(q.bid, q.ask)) {
      parity::Pair& pair = pairs_[c.slot];
      if (!pair.call && !pair.put) touched_.push_back(c.slot);
      (c.right == engine::types::OptionType::Call ? pair.call : pair.put) = (q.bid + q.ask) / 2;
    }
  }
  // Slots in ascending order are keys in ascending order.
  std::sort(touched_.begin(), touched_.end());
  bar_pairs_.clear();
  for (const std::uint32_t slot : touched_) {
    bar_pairs_.emplace_back(slot_keys_[slot], pairs_[slot]);
    pairs_[slot] = parity::Pair{};
  }
  touched_.clear();
  if (rows_.empty()) return;

  parity::Bars bars;
  auto& pairs = bars[bar];
  pairs.swap(bar_pairs_);  // lent to parity, then taken back with its capacity
  const std::vector<parity::Spot> spot =
      parity::parity_spots(bars, request_.rate, request_.dividend_yield);
  pairs.swap(bar_pairs_);
  std::vector<Snapshot> made =
      feed::assemble::assemble(spot, rows_, request_.rate, request_.dividend_yield);
  if (!made.empty()) out_.push_back(std::move(made.front()));
}

std::vector<Snapshot> WindowChain::snapshots() {
  settle_day();
  return std::exchange(out_, {});
}

}  // namespace databento
