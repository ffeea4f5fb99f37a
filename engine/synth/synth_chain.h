// A reproducible synthetic option chain, for backtests and sweeps when no history is
// loaded.
//
// The chain covers the first `sessions` weekdays from `start_date` (no holidays), with
// bars at 09:30, every `bar_minutes` after, and a last bar at exactly 16:00. The spot
// follows a seeded lognormal random walk: one move before each bar but a day's first, and
// one overnight move (17.5 hours' worth) before each day but the first. Each day lists
// strikes around its opening spot (rounded to `strike_step`, `strikes_each_side` either
// way, positive ones only) and its expiries are that day and the next chain days, up to
// `expiries_ahead` in all. Every quote is bs_price at `implied_vol` to 16:00 of its
// expiry, widened by half of `spread_pct` of the price (at least `min_half_spread`) on
// each side, the bid floored at 0. Quotes are ordered by expiry, then ascending strike,
// the call before the put.
//
// The same settings give the same chain, bit for bit, on every call and every machine.
//
// Settings arrive from outside (a synthetic request may carry any numbers), so the chain
// is bounded: days stop at the last 32-bit day number, and a chain whose snapshots and
// quotes would take more than kMaxChainBytes is refused before it is built past that
// size. The default chain (1580 snapshots of 246 quotes) takes about 12.5 MB.
//
// Pure: no shared state, callable from any thread; the result belongs to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <vector>

#include "engine/market/snapshot.h"
#include "engine/synth/synth_config.h"

namespace engine::synth {

// The most memory a synthetic chain may take: 2 GiB of snapshots and quotes.
inline constexpr std::uint64_t kMaxChainBytes = std::uint64_t{2} << 30;

enum class SynthError : std::uint8_t {
  TooLarge,     // the settings ask for more than kMaxChainBytes of snapshots and quotes
  OutOfMemory,  // memory ran out while the chain was being built
};

// The chain of `settings`, in time order. sessions 0 gives an empty chain; expiries_ahead
// 0 or a strike step that selects no positive strike (0, for instance) give snapshots
// without quotes.
std::expected<std::vector<market::Snapshot>, SynthError> synth_chain(const SynthConfig& settings);

}  // namespace engine::synth
