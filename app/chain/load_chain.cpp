/*
 * Runs one chain load for the command: it lets the load size and release the slot's chain, runs
 * load_window with the host's stated free memory and progress sent to the channel, and on success
 * summarises the window, moves its snapshots into the slot and returns the summary.
 */
#include "app/chain/load_chain.h"

#include <utility>

#include "app/chain/loaded_chain.h"
#include "app/loading/chain_memory.h"
#include "app/loading/load_window.h"

namespace quandrel_lib {

namespace {

// The slot's chain as the load sees it: its size, and letting go of it.
HeldChain held_chain(ChainSlot& slot) {
  auto bytes = [&slot]() -> std::uint64_t {
    const auto held = slot.summary();
    // No chain in the slot counts as zero bytes.
    return held ? chain_bytes(held->quotes, held->bars) : 0;
  };
  // Both lambdas capture the slot by reference, so the slot must outlive this HeldChain.
  return {.bytes = bytes, .release = [&slot](std::uint64_t load) { slot.release(load); }};
}

}  // namespace

std::expected<ChainSummary, AppError> load_chain(const commands::Context& context,
                                                 const Source& source,
                                                 const feed::ChainRequest& request,
                                                 commands::ChannelArgument on_progress) {
  const LoadSystem system{.available_memory = context.available_memory,
                          .held = held_chain(context.state.loaded)};
  auto loaded = load_window(source, request, context.state, progress_on(*on_progress),
                            context.vendors, system);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  ChainSummary summary = summarise(request, loaded->snapshots, std::move(loaded->source));
  context.state.loaded.replace(LoadedChain::make(summary, std::move(loaded->snapshots)),
                               loaded->load);
  return summary;
}

}  // namespace quandrel_lib
