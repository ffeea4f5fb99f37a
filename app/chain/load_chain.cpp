#include "app/chain/load_chain.h"

#include <utility>

#include "app/chain/loaded_chain.h"
#include "app/loading/load_window.h"

namespace quandrel_lib {

std::expected<ChainSummary, AppError> load_chain(const commands::Context& context,
                                                 const Source& source,
                                                 const feed::ChainRequest& request,
                                                 commands::ChannelArgument on_progress) {
  auto loaded =
      load_window(source, request, context.state, progress_on(*on_progress), context.vendors);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  ChainSummary summary = summarise(request, loaded->snapshots, std::move(loaded->source));
  context.state.loaded.replace(LoadedChain::make(summary, std::move(loaded->snapshots)),
                               loaded->load);
  return summary;
}

}  // namespace quandrel_lib
