// The synthetic runs: `run_synthetic_backtest` and `run_synthetic_sweep`, quick commands
// that build a seeded synthetic chain for the one call (engine/synth/synth_chain.h), run
// the engine over it with the strategy's own configuration (its own settlement counts,
// unlike a run on loaded history) and release the chain before answering.
//
// Requests (the `req` argument): an object {"spec": strategy, "synth": settings} or
// {"sweep": sweep spec, "synth": settings}, or an array of those values in that order;
// `synth` may be left out (also off the end of the array), which runs on the default
// synthetic settings (engine::synth::SynthConfig{}), but when given it must be complete
// settings: null is refused. Another kind of value is refused as not a "struct
// BacktestRequest" / "struct SweepRequest", a longer array with "trailing characters", a
// shorter one with "invalid length 0, expected struct BacktestRequest with 2 elements".
//
// Answers: the engine's result, or the engine's own error object unwrapped ({"error":
// "no_legs"} for a strategy without legs). Settings whose chain the engine refuses to build
// (too large, or out of memory) refuse the argument `req` in plain text.
//
// Thread safety: callable from any thread; a sweep runs its combinations on the process's
// data-parallel pool while the calling thread waits.
#pragma once

#include <expected>
#include <type_traits>

#include "app/commands/answer.h"
#include "app/commands/context.h"
#include "engine/sim/backtest.h"
#include "engine/sweep/sweep.h"
#include "engine/synth/synth_config.h"
#include "engine/types/strategy_spec.h"
#include "platform/json/record.h"

namespace quandrel_lib {

struct BacktestRequest {
  engine::types::StrategySpec spec;
  engine::synth::SynthConfig synth;  // the default settings when the request has none
};

struct SweepRequest {
  engine::sweep::SweepSpec sweep;
  engine::synth::SynthConfig synth;
};

constexpr auto json_declaration(std::type_identity<BacktestRequest>) {
  using namespace platform::json;
  return record<BacktestRequest>("struct BacktestRequest", required("spec", &BacktestRequest::spec),
                                 defaulted("synth", &BacktestRequest::synth));
}

constexpr auto json_declaration(std::type_identity<SweepRequest>) {
  using namespace platform::json;
  return record<SweepRequest>("struct SweepRequest", required("sweep", &SweepRequest::sweep),
                              defaulted("synth", &SweepRequest::synth));
}

template <class T, class E>
using SyntheticAnswer = std::expected<std::expected<T, E>, commands::ArgumentRefusal>;

SyntheticAnswer<engine::sim::BacktestResult, engine::sim::BacktestError> run_synthetic_backtest(
    const commands::Context&, const BacktestRequest& req);

SyntheticAnswer<engine::sweep::SweepResult, engine::sweep::SweepError> run_synthetic_sweep(
    const commands::Context&, const SweepRequest& req);

}  // namespace quandrel_lib
