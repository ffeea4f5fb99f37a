/*
 * Turns a source choice into at most one chain source, then runs the cached load with it. Builder
 * visits the choice's variant: the cache gives no source, ThetaData a ThetaSource, and Databento
 * reads the settings first, giving a keyed or keyless source. load_window builds the stop signal
 * from the state's cancel flag and opens the store at the state's root. It then hands the source,
 * lock and cancel flag to load_through_cache.
 */
#include "app/loading/load_window.h"

#include <utility>

#include "app/loading/databento_source.h"
#include "app/loading/keyless_databento.h"
#include "app/loading/theta_source.h"

namespace quandrel_lib {

namespace {

struct Builder {
  const settings::Settings& settings;
  const VendorAddresses& addresses;
  feed::http::StopSignal stop;

  using Built = std::expected<std::unique_ptr<const ChainSource>, AppError>;

  Built operator()(const source::Cache&) const { return nullptr; }

  Built operator()(const vendor::ThetaData& theta) const {
    return std::make_unique<ThetaSource>(theta.version, stop, addresses.terminal_base_url);
  }

  Built operator()(const vendor::Databento&) const {
    auto stored = settings.read();
    // A settings failure returns here, before the load lock or cache is touched.
    if (!stored) return std::unexpected(AppError(std::move(stored.error())));
    if (!stored->databento_key) return std::make_unique<KeylessDatabento>();
    return std::make_unique<DatabentoSource>(std::move(*stored->databento_key), addresses.databento,
                                             stop);
  }
};

}  // namespace

std::expected<std::unique_ptr<const ChainSource>, AppError> chain_source_for(
    const Source& choice, const settings::Settings& settings, const VendorAddresses& addresses,
    feed::http::StopSignal stop) {
  // The cast exposes the underlying variant so std::visit can dispatch on it.
  return std::visit(Builder{settings, addresses, stop},
                    static_cast<const Source::variant&>(choice));
}

std::expected<LoadedWindow, AppError> load_window(
    const Source& choice, const feed::ChainRequest& request, const AppState& state,
    const ProgressCallback& progress, const VendorAddresses& addresses, const LoadSystem& system) {
  // Building the stop signal from the cancel flag lets a cancel also abandon vendor requests.
  auto source =
      chain_source_for(choice, *state.settings, addresses, feed::http::StopSignal(*state.cancel));
  if (!source) return std::unexpected(std::move(source.error()));
  const store::Store store(*state.store_root);
  // `source` owns the chain source and outlives this call, so passing the raw pointer is enough.
  return load_through_cache(source->get(), request, store, *state.load_lock, *state.cancel,
                            progress, system);
}

}  // namespace quandrel_lib
