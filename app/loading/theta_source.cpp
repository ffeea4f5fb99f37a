/*
 * Adapts the ThetaData client to the chain-source interface. The constructor wires a stop-aware
 * transport and a client over it, and every operation forwards to the client. Only snapshots
 * reshapes the answer: a failure is wrapped as an AppError, a success as a FetchedDay.
 */
#include "app/loading/theta_source.h"

#include <chrono>
#include <utility>

namespace quandrel_lib {

// With no base_url the client gets the version's default address. Its retry pause is a wait on
// stop, so raising stop cuts the pause short.
ThetaSource::ThetaSource(thetadata::ApiVersion version, feed::http::StopSignal stop,
                         std::optional<std::string> base_url)
    : transport_(stop),
      client_(
          transport_, version,
          base_url ? std::move(*base_url) : thetadata::default_base_url(version),
          [stop](std::chrono::seconds pause) { stop.wait(pause); }, stop) {}

Vendor ThetaSource::vendor() const { return vendor::ThetaData{client_.version()}; }

std::expected<FetchedDay, AppError> ThetaSource::snapshots(const feed::ChainRequest& day) const {
  auto fetched = client_.snapshots(day);
  // The client's error is moved into AppError untouched, so callers can still reach the ThetaData
  // error inside it.
  if (!fetched) return std::unexpected(AppError(std::move(fetched.error())));
  return FetchedDay{std::move(*fetched)};
}

feed::ChainRequest ThetaSource::cache_pull(const feed::ChainRequest& request) const {
  return client_.cache_pull(request);
}

std::size_t ThetaSource::days_in_flight(const feed::ChainRequest& pull) const {
  return client_.days_in_flight(pull);
}

}  // namespace quandrel_lib
