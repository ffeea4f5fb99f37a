// Choosing the strike nearest a target delta while solving only the candidates that could be
// nearest.
//
// Choosing a strike by delta takes, among the quotes of an expiry and right that have an
// implied volatility, the first in the expiry's quote order whose |delta| is nearest the
// target (position.h); the plain way solves every quote (ExpiryQuotes::deltas). A search
// sets candidates aside instead, run of strikes by run, with bounds on their deltas
// (delta_bounds.h) against a candidate it already knows, and solves (ExpiryQuotes::delta)
// only the few candidates that the bounds cannot tell apart: when the bounds single out one
// candidate that the solver surely answers, it solves nothing. Every candidate set aside has
// a distance strictly above that of a candidate kept, so the answer is the plain way's, bit
// for bit, whatever the chain.
//
// A search keeps what it found for the next bar: where its runs of strikes lay, the
// volatilities at which their bounds were evaluated and the candidate chosen. A run that
// fails to be set aside there is split; two that were both set aside are joined for the next
// bar, and split again where they were joined should they fail together. None of it changes
// an answer, only how much is evaluated to find it; it is dropped when the expiry, the right
// or the number of quotes changes.
//
// A bracket asks less: not the nearest candidate, only that it lies on the near side of a
// run of strikes farther out of the money, which the bounds set aside against the last choice
// (bounded loosely, and surely answered). That is all a refusal for cash needs when the
// margin of every strike on the near side exceeds the cash (entry_refusal.h), and it costs a
// fraction of a search: two runs evaluated, nothing solved.
//
// Both need the strikes listed in strictly ascending order, and the premises of DeltaBounds;
// when one fails the search answers that it is unsure (the caller takes the plain way) and
// finds no bracket. Not thread-safe: one search per leg of one run (the index it reads is
// thread-safe).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/market/timestamp.h"
#include "engine/sim/chain_index.h"
#include "engine/sim/delta_bounds.h"
#include "engine/types/option_type.h"

namespace engine::sim {

class DeltaSearch {
 public:
  using Choice = DeltaChoice;

  // The quote nearest `target` (compared without its sign) among group.quotes(right).
  // REQUIRES: group.years() > 0.
  Choice nearest(types::OptionType right, double target, const ExpiryQuotes& group);

  // Where that quote surely lies, found for less than the quote itself: positions [first,
  // last] of group.quotes(right) that hold it, the strikes farther out of the money than it
  // set aside (those below it for a put, above it for a call; the other end is the list's),
  // and some quote among them surely has an implied volatility. Nothing when the bounds do
  // not show that (or a premise fails). What an entry that the cash refuses wherever its
  // strikes lie needs (entry_refusal.h). REQUIRES: group.years() > 0.
  using Bracket = DeltaBracket;
  std::optional<Bracket> bracket(types::OptionType right, double target, const ExpiryQuotes& group);

 private:
  struct Run {
    std::uint32_t first = 0, last = 0;  // positions in the expiry's quotes of the right
    DeltaBounds::Guesses guesses;
    std::optional<std::uint32_t> seam;  // where two runs were joined: a split goes there
    std::uint64_t apart_until = 0;      // split at its seam: not joined again before this search
    double low = 0;                     // its distance bound in the last search
    int side = 0;                       // of the forward price (DeltaBounds::Distance)
  };
  struct Contender {
    std::uint32_t position;
    DeltaBounds::Distance distance;
  };
  class Pass;

  static std::size_t guess(types::OptionType right, double target, const DeltaBounds& bounds,
                           const DeltaBounds::Quotes& quotes);
  static Run at(std::size_t first, std::size_t last);
  // Starts over (from a guess) unless the last search was of this expiry, right and count.
  void carry(types::OptionType right, double target, const ExpiryQuotes& group,
             const DeltaBounds& bounds, const DeltaBounds::Quotes& quotes);

  // What the last search found, for the next one.
  market::DayNumber expiry_ = 0;
  types::OptionType right_ = types::OptionType::Call;
  std::size_t count_ = 0;
  std::size_t chosen_ = 0;
  std::vector<Run> runs_;  // in order, covering every position, when kept
  std::uint64_t searches_ = 0;
  // A bracket's: the volatilities at its reference quote and at the run it sets aside, and
  // how many positions beyond the reference that run starts.
  DeltaBounds::Guesses reference_, beyond_;
  std::size_t gap_ = 1;

  // Working memory, kept so that a search allocates nothing once warm.
  std::vector<Run> left_, right_side_, own_;
  std::vector<Contender> contenders_;
};

}  // namespace engine::sim
