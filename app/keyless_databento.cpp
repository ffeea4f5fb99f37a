/*
 * Widens a chain request to one-minute bars and the full expiry range.
 */
#include "app/keyless_databento.h"

namespace quandrel_lib {

feed::ChainRequest full_surface(const feed::ChainRequest& request) {
  feed::ChainRequest pull = request;
  pull.interval_minutes = 1;
  pull.max_dte = kFullSurfaceMaxDte;
  return pull;
}

}  // namespace quandrel_lib
