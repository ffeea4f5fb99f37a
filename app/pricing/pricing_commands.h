// The pricing commands: `solve_iv` (the volatility that explains a price) and
// `price_option` (a price and its greeks), both quick, both over the engine's
// Black-Scholes model with continuous dividend yield.
//
// Requests (the `req` argument): an object with the members below, all required, in any
// order (unknown ones ignored, a repeated one refused), or an array of the seven values in
// member order; every number may be any JSON number. Another kind of value is refused as
// not a "struct IvRequest" / "struct PriceRequest", an array of another length with
// "invalid length n, expected struct IvRequest with 7 elements" (or PriceRequest).
//   IvRequest     option_type ("call" | "put"), price, spot, strike, years_to_expiry, rate,
//                 dividend_yield
//   PriceRequest  option_type, spot, strike, years_to_expiry, sigma, rate, dividend_yield
//
// Answers: solve_iv the volatility (a fraction per year) or null when none explains the
// price, a price without time value included (engine/math/implied_vol.h; never an error);
// price_option {"price": n, "greeks": {"delta", "gamma", "theta", "vega", "rho"}}, a
// number that is not finite written as null.
//
// Pure: callable from any thread.
#pragma once

#include <optional>
#include <type_traits>

#include "app/commands/context.h"
#include "engine/math/black_scholes.h"
#include "engine/types/option_type.h"
#include "platform/json/record.h"

namespace quandrel_lib {

struct IvRequest {
  engine::types::OptionType option_type = engine::types::OptionType::Call;
  double price = 0;
  double spot = 0;
  double strike = 0;
  double years_to_expiry = 0;
  double rate = 0;
  double dividend_yield = 0;
};

struct PriceRequest {
  engine::types::OptionType option_type = engine::types::OptionType::Call;
  double spot = 0;
  double strike = 0;
  double years_to_expiry = 0;
  double sigma = 0;
  double rate = 0;
  double dividend_yield = 0;
};

struct PriceResult {
  double price = 0;
  engine::math::Greeks greeks;
};

constexpr auto json_declaration(std::type_identity<IvRequest>) {
  using namespace platform::json;
  using R = IvRequest;
  return record<R>("struct IvRequest", required("option_type", &R::option_type),
                   required("price", &R::price), required("spot", &R::spot),
                   required("strike", &R::strike), required("years_to_expiry", &R::years_to_expiry),
                   required("rate", &R::rate), required("dividend_yield", &R::dividend_yield));
}

constexpr auto json_declaration(std::type_identity<PriceRequest>) {
  using namespace platform::json;
  using R = PriceRequest;
  return record<R>("struct PriceRequest", required("option_type", &R::option_type),
                   required("spot", &R::spot), required("strike", &R::strike),
                   required("years_to_expiry", &R::years_to_expiry), required("sigma", &R::sigma),
                   required("rate", &R::rate), required("dividend_yield", &R::dividend_yield));
}

namespace pricing {

// The engine's greeks as the answer writes them (the engine gives them no JSON form).
inline constexpr auto kGreeks = [] {
  using namespace platform::json;
  using G = engine::math::Greeks;
  return record<G>("struct Greeks", required("delta", &G::delta), required("gamma", &G::gamma),
                   required("theta", &G::theta), required("vega", &G::vega),
                   required("rho", &G::rho));
}();

}  // namespace pricing

constexpr auto json_declaration(std::type_identity<PriceResult>) {
  using namespace platform::json;
  return record<PriceResult>("struct PriceResult", required("price", &PriceResult::price),
                             required("greeks", &PriceResult::greeks, pricing::kGreeks));
}

std::optional<double> solve_iv(const commands::Context&, const IvRequest& req);
PriceResult price_option(const commands::Context&, const PriceRequest& req);

}  // namespace quandrel_lib
