// Days of quotes for the cache's tests: hand-made bars and seeded random days.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/market/snapshot.h"
#include "platform/json/json.h"
#include "store/day/day_meta.h"
#include "store/error.h"

namespace store {

// gtest shows a cache error as its JSON form.
inline void PrintTo(const StoreError& e, std::ostream* os) { *os << platform::json::to_text(e); }

}  // namespace store

namespace store::test {

using engine::market::Quote;
using engine::market::Snapshot;
using engine::types::OptionType;

inline Snapshot bar(engine::market::DayNumber date, std::uint16_t minute, std::vector<Quote> quotes,
                    double spot = 5000) {
  return Snapshot{.quotes = std::move(quotes),
                  .time = {date, minute},
                  .spot = spot,
                  .rate = 0,
                  .dividend_yield = 0};
}

inline std::vector<const Snapshot*> refs(const std::vector<Snapshot>& day) {
  std::vector<const Snapshot*> out;
  for (const Snapshot& s : day) out.push_back(&s);
  return out;
}

// A seeded random day: `bars` bars at distinct minutes from 570 on (shuffled), each
// quoting a random subset of a strike grid over a few expiries, prices in cents unless
// `sub_cent` asks for prices that only floats hold.
inline std::vector<Snapshot> random_day(engine::market::DayNumber date, int bars, int contracts,
                                        std::uint32_t seed, bool sub_cent = false) {
  std::mt19937_64 rng(seed);
  std::vector<std::uint16_t> minutes;
  for (int b = 0; b < bars; ++b) minutes.push_back(static_cast<std::uint16_t>(570 + b));
  std::ranges::shuffle(minutes, rng);
  std::vector<Snapshot> day;
  for (std::uint16_t minute : minutes) {
    Snapshot s = bar(date, minute, {}, 4000 + static_cast<double>(rng() % 100000) / 100);
    for (int c = 0; c < contracts; ++c) {
      if (rng() % 4 == 0) continue;
      const std::uint64_t bid_cents = rng() % 500000, ask_cents = bid_cents + rng() % 1000;
      const double bid = static_cast<double>(bid_cents) / 100;
      double ask = static_cast<double>(ask_cents) / 100;
      if (sub_cent) ask += 1.0 / 3;
      s.quotes.push_back(Quote{.strike = 3500 + 5.0 * (c / 8),
                               .bid = bid,
                               .ask = ask,
                               .expiry = date + (c / 2) % 4,
                               .right = c % 2 ? OptionType::Call : OptionType::Put});
    }
    day.push_back(std::move(s));
  }
  return day;
}

// What a reader of the day file gives back for a whole day: bars ascending by minute,
// each bar's quotes in file order (expiry, strike bits, puts before calls), bars without
// quotes gone. Contracts are distinct within a bar in the days above, so this is exact.
inline std::vector<Snapshot> as_read_back(std::vector<Snapshot> day, double rate = 0,
                                          double dividend_yield = 0) {
  std::erase_if(day, [](const Snapshot& s) { return s.quotes.empty(); });
  std::ranges::sort(day, {}, [](const Snapshot& s) { return s.time.minute_et; });
  for (Snapshot& s : day) {
    s.rate = rate;
    s.dividend_yield = dividend_yield;
    std::ranges::sort(s.quotes, {}, [](const Quote& q) {
      return std::tuple(q.expiry, std::bit_cast<std::uint64_t>(q.strike),
                        q.right == OptionType::Call);
    });
  }
  return day;
}

inline std::size_t quote_count(const std::vector<Snapshot>& day) {
  std::size_t n = 0;
  for (const Snapshot& s : day) n += s.quotes.size();
  return n;
}

// The metadata of an SPX 1-minute day holding `day`'s snapshots.
inline day::DayMeta meta_for(const std::vector<Snapshot>& day, engine::market::DayNumber date,
                             Coverage coverage) {
  return day::DayMeta{.date = date,
                      .option_root = "SPX",
                      .underlying = "SPX",
                      .interval_minutes = 1,
                      .coverage = coverage,
                      .bars = day.size(),
                      .quotes = quote_count(day),
                      .price_scale = std::nullopt};
}

// The first difference between two chains, every double compared by its bits; empty when
// they are the same.
inline std::string first_difference(const std::vector<Snapshot>& got,
                                    const std::vector<Snapshot>& want) {
  auto bits = [](double d) { return std::bit_cast<std::uint64_t>(d); };
  if (got.size() != want.size()) {
    return std::to_string(got.size()) + " bars, want " + std::to_string(want.size());
  }
  for (std::size_t i = 0; i < got.size(); ++i) {
    const Snapshot &g = got[i], &w = want[i];
    const std::string at =
        "bar " + std::to_string(i) + " (minute " + std::to_string(w.time.minute_et) + "): ";
    if (g.time != w.time) return at + "time " + std::to_string(g.time.minute_et);
    if (bits(g.spot) != bits(w.spot) || bits(g.rate) != bits(w.rate) ||
        bits(g.dividend_yield) != bits(w.dividend_yield)) {
      return at + "spot, rate or yield";
    }
    if (g.quotes.size() != w.quotes.size()) {
      return at + std::to_string(g.quotes.size()) + " quotes, want " +
             std::to_string(w.quotes.size());
    }
    for (std::size_t k = 0; k < g.quotes.size(); ++k) {
      const Quote &a = g.quotes[k], &b = w.quotes[k];
      if (bits(a.strike) != bits(b.strike) || bits(a.bid) != bits(b.bid) ||
          bits(a.ask) != bits(b.ask) || a.expiry != b.expiry || a.right != b.right) {
        return at + "quote " + std::to_string(k) + " bid " + std::to_string(a.bid) + " ask " +
               std::to_string(a.ask) + ", want " + std::to_string(b.bid) + " " +
               std::to_string(b.ask);
      }
    }
  }
  return "";
}

}  // namespace store::test
