// The strategy the interface starts with (and the base of the default sweep): a same-day
// iron condor on the synthetic underlying.
#pragma once

#include "engine/types/strategy_spec.h"

namespace engine::synth {

// "0DTE iron condor" on "SYNTH": short 16-delta put and call, long wings 2% of spot
// beyond them, one contract each; opened daily from 09:35 with expiry that day, one
// position at a time; closed at 50% profit, at 200% loss or at 15:45; the default
// configuration. Each call builds a new value. Pure, thread safe.
types::StrategySpec demo_strategy();

}  // namespace engine::synth
