#include "app/loading/load_window.h"

#include <chrono>
#include <thread>
#include <utility>

#include "app/loading/databento_source.h"
#include "app/loading/keyless_databento.h"
#include "app/loading/theta_source.h"

namespace quandrel_lib {

namespace {

struct Builder {
  const settings::Settings& settings;
  const VendorAddresses& addresses;

  using Built = std::expected<std::unique_ptr<const ChainSource>, AppError>;

  Built operator()(const source::Cache&) const { return nullptr; }

  Built operator()(const vendor::ThetaData& theta) const {
    if (!addresses.terminal_base_url) return std::make_unique<ThetaSource>(theta.version);
    return std::make_unique<ThetaSource>(
        theta.version, *addresses.terminal_base_url,
        [](std::chrono::seconds pause) { std::this_thread::sleep_for(pause); });
  }

  Built operator()(const vendor::Databento&) const {
    auto stored = settings.read();
    if (!stored) return std::unexpected(AppError(std::move(stored.error())));
    if (!stored->databento_key) return std::make_unique<KeylessDatabento>();
    return std::make_unique<DatabentoSource>(std::move(*stored->databento_key),
                                             addresses.databento);
  }
};

}  // namespace

std::expected<std::unique_ptr<const ChainSource>, AppError> chain_source_for(
    const Source& choice, const settings::Settings& settings, const VendorAddresses& addresses) {
  return std::visit(Builder{settings, addresses}, static_cast<const Source::variant&>(choice));
}

std::expected<LoadedWindow, AppError> load_window(const Source& choice,
                                                  const feed::ChainRequest& request,
                                                  const AppState& state,
                                                  const ProgressCallback& progress,
                                                  const VendorAddresses& addresses,
                                                  const UtcClock& now_utc_seconds) {
  auto source = chain_source_for(choice, *state.settings, addresses);
  if (!source) return std::unexpected(std::move(source.error()));
  const store::Store store(*state.store_root);
  return load_through_cache(source->get(), request, store, *state.load_lock, *state.cancel,
                            progress, now_utc_seconds);
}

}  // namespace quandrel_lib
