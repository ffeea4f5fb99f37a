#include "databento/window_chain.h"

#include <algorithm>

#include "databento/dbn/quick_quote.h"
#include "databento/eastern.h"
#include "databento/osi.h"
#include "databento/parse_line.h"
#include "feed/assemble.h"

namespace databento {
namespace {

using engine::market::MinuteOfDay;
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
  std::optional<dbn::Record> record = dbn::read_quote_quickly(line);
  if (!record) {
    auto general = parse_line(line);
    if (!general) return std::unexpected(std::move(general.error()));
    record = std::move(*general);
  }
  if (!record->hd) return {};
  const auto contract = contracts_.find(record->hd->instrument_id);
  if (contract == contracts_.end()) return {};
  const std::optional<std::int64_t> seconds = record->utc_seconds();
  if (!seconds) return {};
  const Timestamp bar = bar_of(eastern::eastern_from_utc_seconds(*seconds));
  if (bar.date != day_ || bar.minute_et < request_.session_start_minute ||
      bar.minute_et > request_.session_end_minute ||
      (bar.minute_et - request_.session_start_minute) % request_.interval_minutes != 0) {
    return {};
  }
  const std::optional<dbn::BidAsk> market = record->market();
  if (!market) return {};

  if (!slots_numbered_) number_slots();
  const Contract& c = contract->second;  // numbering changes values only, never the table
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
  return {};
}

void WindowChain::number_slots() {
  slot_keys_.clear();
  for (const auto& [id, c] : contracts_) slot_keys_.push_back(parity::Key::of(c.expiry, c.strike));
  std::sort(slot_keys_.begin(), slot_keys_.end());
  slot_keys_.erase(std::unique(slot_keys_.begin(), slot_keys_.end()), slot_keys_.end());
  for (auto& [id, c] : contracts_) {
    const auto at =
        std::lower_bound(slot_keys_.begin(), slot_keys_.end(), parity::Key::of(c.expiry, c.strike));
    c.slot = static_cast<std::uint32_t>(at - slot_keys_.begin());
  }
  open_pairs_.assign(slot_keys_.size(), parity::Pair{});
  slots_numbered_ = true;
}

void WindowChain::close_bar() {
  if (!open_bar_) return;
  // Slots in ascending order are keys in ascending order: each insertion lands right after
  // the one before, where the hint points.
  std::sort(touched_.begin(), touched_.end());
  std::map<parity::Key, parity::Pair>& pairs = mids_[*open_bar_];
  auto hint = pairs.begin();
  for (const std::uint32_t slot : touched_) {
    parity::Pair& open = open_pairs_[slot];
    hint = pairs.try_emplace(hint, slot_keys_[slot]);
    if (open.call) hint->second.call = open.call;
    if (open.put) hint->second.put = open.put;
    open = parity::Pair{};
    ++hint;
  }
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
