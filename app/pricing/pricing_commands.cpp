/*
 * Implements the two pricing commands as direct calls into the engine; neither uses the command
 * context.
 */
#include "app/pricing/pricing_commands.h"

#include "engine/math/implied_vol.h"

namespace quandrel_lib {

// The engine's optional passes straight through, so "no volatility fits" reaches the caller as
// null, not an error.
std::optional<double> solve_iv(const commands::Context&, const IvRequest& req) {
  return engine::math::implied_vol(req.option_type, req.price, req.spot, req.strike,
                                   req.years_to_expiry, req.rate, req.dividend_yield);
}

PriceResult price_option(const commands::Context&, const PriceRequest& req) {
  const engine::math::PriceWithGreeks priced =
      engine::math::bs_price_greeks(req.option_type, req.spot, req.strike, req.years_to_expiry,
                                    req.sigma, req.rate, req.dividend_yield);
  // Only the price and greeks of the engine's result go into the answer.
  return {priced.price, priced.greeks};
}

}  // namespace quandrel_lib
