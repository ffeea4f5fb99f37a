// The blocking body of a chain load: the source choice turned into at most one chain
// source, then the loading pipeline (app/load_through_cache.h) run with it.
//
// Which source each choice gives (chain_source_for):
//   cache      none: the window must be in the cache ("no_source" otherwise)
//   theta      a ThetaSource for the version: the terminal on the loopback address, port
//              25510 for version 2, 25503 for version 3
//   databento  the data settings are read first (Settings::read): a failure ends the load
//              at once with the error kind "settings" carrying the settings error, before
//              the load lock is taken and whatever the cache holds; a saved key gives a
//              DatabentoSource with that key as stored, no key the KeylessDatabento source
//              (which loads only a window the cache already holds)
// Every vendor source is new for its load, with a new HTTP transport, so the proxy
// environment is read once per load.
//
// Thread safety: runs on the calling thread (the blocking pool); loads sharing a state's
// load lock run one at a time. The settings are read without any lock, so a load waiting
// for the lock has already chosen its source.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "app/app_error.h"
#include "app/app_state.h"
#include "app/loading/chain_source.h"
#include "app/loading/load_progress.h"
#include "app/loading/load_through_cache.h"
#include "app/loading/source.h"
#include "app/settings/settings.h"
#include "databento/client.h"
#include "feed/chain_request.h"
#include "feed/http/stop_signal.h"

namespace quandrel_lib {

// Where the vendors are reached. The defaults are the program's: the terminal's loopback
// port for the chosen version, and the Databento historical API with the dataset
// "OPRA.PILLAR". Tests point them at fakes on 127.0.0.1.
struct VendorAddresses {
  // "http://127.0.0.1:<port>", no trailing slash; none for the version's own port.
  std::optional<std::string> terminal_base_url = std::nullopt;
  databento::ClientOptions databento = {};
};

// The chain source for `choice`: null for the cache. Reads `settings` only for Databento;
// its failure is the error kind "settings". Sends no request. A vendor source stops its
// requests and retry pauses once `stop` is raised.
std::expected<std::unique_ptr<const ChainSource>, AppError> chain_source_for(
    const Source& choice, const settings::Settings& settings, const VendorAddresses& addresses = {},
    feed::http::StopSignal stop = {});

// One whole load of `request` from `choice` through `state`'s cache, load lock and cancel
// flag, with its progress on `progress` and `system`'s clock, memory and loaded chain
// (load_through_cache.h). The vendor source stops with the cancel flag: a cancel abandons
// the requests under way. Errors: "settings" (above), else those of load_through_cache.
// Borrows everything for the call.
std::expected<LoadedWindow, AppError> load_window(const Source& choice,
                                                  const feed::ChainRequest& request,
                                                  const AppState& state,
                                                  const ProgressCallback& progress,
                                                  const VendorAddresses& addresses = {},
                                                  const LoadSystem& system = {});

}  // namespace quandrel_lib
