/*
 * Adapts the Databento client to the chain-source interface. The constructor builds the transport
 * first and then the client over it, with retry pauses tied to the stop signal. `snapshots`
 * forwards one day to the client and wraps its result. `cache_pull` widens any request to the full
 * surface.
 */
#include "app/loading/databento_source.h"

#include <chrono>
#include <utility>

#include "app/loading/keyless_databento.h"

namespace quandrel_lib {

namespace {

// A sleeper already set in the options is kept; otherwise each retry pause waits on `stop`, so
// raising it ends the pause at once.
databento::ClientOptions stopping_pauses(databento::ClientOptions options,
                                         feed::http::StopSignal stop) {
  if (!options.sleeper) {
    options.sleeper = [stop](std::chrono::milliseconds pause) { stop.wait(pause); };
  }
  return options;
}

}  // namespace

DatabentoSource::DatabentoSource(std::string key, databento::ClientOptions options,
                                 feed::http::StopSignal stop)
    : transport_(stop),
      client_(transport_, std::move(key), stopping_pauses(std::move(options), stop)) {}

Vendor DatabentoSource::vendor() const { return vendor::Databento{}; }

std::expected<FetchedDay, AppError> DatabentoSource::snapshots(
    const feed::ChainRequest& day) const {
  auto fetched = client_.snapshots(day);
  // The client's error goes into the AppError unchanged.
  if (!fetched) return std::unexpected(AppError(std::move(fetched.error())));
  return FetchedDay{std::move(fetched->snapshots), fetched->clamped};
}

feed::ChainRequest DatabentoSource::cache_pull(const feed::ChainRequest& request) const {
  return full_surface(request);
}

}  // namespace quandrel_lib
