// The Databento pull, and the source that stands in for Databento when no API key is saved.
#pragma once

#include <cstdint>
#include <expected>
#include <vector>

#include "app/loading/chain_source.h"
#include "feed/chain_request.h"

namespace quandrel_lib {

// How far out the expiries of a Databento pull reach, in calendar days.
inline constexpr std::uint32_t kFullSurfaceMaxDte = 3660;

// The Databento pull for `request`: a copy with `interval_minutes` 1 and `max_dte` 3660,
// everything else unchanged. Databento days are always stored as the option root's 1-minute
// series with every expiry up to 3660 days out, whatever interval and expiry range was
// asked for; later requests for coarser intervals are served from that series.
feed::ChainRequest full_surface(const feed::ChainRequest& request);

// The Databento source of a load when no API key is saved: it pulls the same series as the
// Databento client but refuses to pull any day, so such a load succeeds only when the cache
// already holds the whole window.
//
// Its refusal is the "databento" error of kind "request" with the text "no Databento API
// key is saved on this machine, and 3 days of this window are not in the cache" ("1 day"
// for exactly one, "days" for every other count, 0 included).
//
// Holds nothing; thread safe.
class KeylessDatabento final : public ChainSource {
 public:
  Vendor vendor() const override;  // Databento
  // Always the refusal, counting the request's days (end - start + 1, or 0 when end
  // precedes start).
  std::expected<FetchedDay, AppError> snapshots(const feed::ChainRequest& day) const override;
  feed::ChainRequest cache_pull(const feed::ChainRequest& request) const override;  // full_surface
  // Always the refusal, counting `days`.
  std::expected<void, AppError> can_pull(std::uint64_t days) const override;
};

}  // namespace quandrel_lib
