#include "databento/window_chain.h"

#include <algorithm>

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

// 16.8 million rows (670 MB): more than a whole option surface quotes in a day.
constexpr std::size_t kMostReservedRows = std::size_t{1} << 24;
using engine::market::Timestamp;

// The bar a record stamped at `stamp` belongs to: the minute before.
Timestamp bar_of(Timestamp stamp) {
  if (stamp.minute_et > 0)
    return Timestamp{stamp.date, static_cast<MinuteOfDay>(stamp.minute_et - 1)};
  return Timestamp{stamp.date - 1, 1439};
}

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

  const Contract& c = contract->second;
  rows_.push_back(feed::QuoteRow{.time = bar,
                                 .strike = c.strike,
                                 .bid = market->bid,
                                 .ask = market->ask,
                                 .expiry = c.expiry,
                                 .right = c.right});
  if (market->ask > 0) {
    if (open_bar_ != bar) {
      close_bar();
      open_bar_ = bar;
    }
    parity::Pair& pair = open_pairs_[c.slot];
    if (!pair.call && !pair.put) touched_.push_back(c.slot);
    const double mid = (market->ask + std::max(market->bid, 0.0)) / 2;
    (c.right == engine::types::OptionType::Call ? pair.call : pair.put) = mid;
  }
  return;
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
  // Room for every contract quoted at every bar of the session, so that a day of millions
  // of rows is not copied again and again as it grows; pages never written cost nothing.
  // A day holds at most 1440 minutes, whatever the session says, and a reservation past
  // kMostReservedRows is left to growth.
  const std::size_t minutes =
      std::min<std::size_t>(request_.session_end_minute - request_.session_start_minute + 1u,
                            engine::market::kMinutesPerDay);
  const std::size_t bars = (minutes - 1) / request_.interval_minutes + 1;
  rows_.reserve(rows_.size() + std::min(contracts_.size() * bars, kMostReservedRows));
}

void WindowChain::close_bar() {
  if (!open_bar_) return;
  // Slots in ascending order are keys in ascending order.
  std::sort(touched_.begin(), touched_.end());
  parity::BarPairs& pairs = mids_[*open_bar_];
  if (pairs.empty()) {
    pairs.reserve(touched_.size());
    for (const std::uint32_t slot : touched_)
      pairs.emplace_back(slot_keys_[slot], open_pairs_[slot]);
  } else {
    // The bar came before (its lines were not in time order): the later mids win side by side.
    parity::BarPairs merged;
    merged.reserve(pairs.size() + touched_.size());
    auto earlier = pairs.begin();
    for (const std::uint32_t slot : touched_) {
      const parity::Key& key = slot_keys_[slot];
      while (earlier != pairs.end() && earlier->first < key) merged.push_back(*earlier++);
      parity::Pair pair =
          earlier != pairs.end() && earlier->first == key ? (earlier++)->second : parity::Pair{};
      const parity::Pair& later = open_pairs_[slot];
      if (later.call) pair.call = later.call;
      if (later.put) pair.put = later.put;
      merged.emplace_back(key, pair);
    }
    merged.insert(merged.end(), earlier, pairs.end());
    pairs = std::move(merged);
  }
  for (const std::uint32_t slot : touched_) open_pairs_[slot] = parity::Pair{};
  touched_.clear();
  open_bar_.reset();
}

std::vector<engine::market::Snapshot> WindowChain::snapshots() {
  close_bar();
  const std::vector<parity::Spot> spots =
      parity::parity_spots(mids_, request_.rate, request_.dividend_yield);
  return feed::assemble::assemble(spots, rows_, request_.rate, request_.dividend_yield);
}

}  // namespace databento
