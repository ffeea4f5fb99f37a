/*
 * Builds the full-surface Databento pull and a source that refuses every pull when no key is
 * saved. Each refusal is a Databento request error that counts the days at stake. `cache_pull`
 * still widens requests the way a keyed source does, so only days already cached under that series
 * can serve a load.
 */
#include "app/loading/keyless_databento.h"

#include <string>

#include "databento/error.h"

namespace quandrel_lib {

namespace {

AppError no_key(std::uint64_t days) {
  // The text is singular only for exactly one day; 0 and every count above 1 read "days".
  return databento::DatabentoError(databento::RequestError{
      "no Databento API key is saved on this machine, and " + std::to_string(days) +
      (days == 1 ? " day" : " days") + " of this window are not in the cache"});
}

}  // namespace

feed::ChainRequest full_surface(const feed::ChainRequest& request) {
  feed::ChainRequest pull = request;
  pull.interval_minutes = 1;
  pull.max_dte = kFullSurfaceMaxDte;
  return pull;
}

Vendor KeylessDatabento::vendor() const { return vendor::Databento{}; }

std::expected<FetchedDay, AppError> KeylessDatabento::snapshots(
    const feed::ChainRequest& day) const {
  return std::unexpected(no_key(day.window_days()));
}

feed::ChainRequest KeylessDatabento::cache_pull(const feed::ChainRequest& request) const {
  return full_surface(request);
}

std::expected<void, AppError> KeylessDatabento::can_pull(std::uint64_t days) const {
  return std::unexpected(no_key(days));
}

}  // namespace quandrel_lib
