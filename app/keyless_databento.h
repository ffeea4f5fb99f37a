// The Databento pull, and the source that stands in for Databento when no API key is saved.
#pragma once

#include <cstdint>

#include "feed/chain_request.h"

namespace quandrel_lib {

// How far out the expiries of a Databento pull reach, in calendar days.
inline constexpr std::uint32_t kFullSurfaceMaxDte = 3660;

// The Databento pull for `request`: a copy with `interval_minutes` 1 and `max_dte` 3660,
// everything else unchanged. Databento days are always stored as the option root's 1-minute
// series with every expiry up to 3660 days out, whatever interval and expiry range was
// asked for; later requests for coarser intervals are served from that series.
feed::ChainRequest full_surface(const feed::ChainRequest& request);

}  // namespace quandrel_lib
