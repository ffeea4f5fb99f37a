// The chain-loading command `load_chain` {source, request, onProgress}: one whole load
// through the cache (app/loading/load_window.h) on the pool for blocking work, its
// progress messages on the page's ordered channel, and the loaded window made the
// application's loaded chain.
//
// The arguments: `source` a Source ({"vendor": "cache"}, {"vendor": "theta", "version":
// "v2" | "v3"} or {"vendor": "databento"}), `request` a feed::ChainRequest (ten members,
// all required), `onProgress` a channel of the page. When the load returns its window,
// the command summarises it (ChainSummary), puts the chain into the loaded-chain slot,
// snapshots moved and never copied, and only then answers the summary, so a command sent
// after the answer sees the new chain. Every successful load replaces the slot (a window
// without any quote is no success: "no_quotes"); a load that fails, is cancelled or throws
// leaves the slot as it was, and answers the pipeline's error unchanged ("request",
// "no_source", "cancelled", "no_quotes", "memory", "store", "settings", "theta",
// "databento", or "internal"). The one exception: a window that fits in memory only
// without the loaded chain has the slot emptied before its read-back (the pipeline tells
// the page so on the channel), and then holds nothing if that load fails.
//
// Loads run one at a time (the load lock), but several commands may be in flight: the
// slot takes a load's chain only when no later load's chain is in it, so the slot always
// holds the newest successful load whatever order the commands finish in.
//
// Blocking for the whole load; thread safe.
#pragma once

#include <expected>

#include "app/app_error.h"
#include "app/chain/chain_summary.h"
#include "app/commands/arguments.h"
#include "app/commands/context.h"
#include "app/loading/source.h"
#include "feed/chain_request.h"

namespace quandrel_lib {

std::expected<ChainSummary, AppError> load_chain(const commands::Context& context,
                                                 const Source& source,
                                                 const feed::ChainRequest& request,
                                                 commands::ChannelArgument on_progress);

}  // namespace quandrel_lib
