// European option prices and greeks under Black-Scholes with a continuous dividend yield.
//
// Arguments, everywhere: the right, spot S and strike K in dollars, time to expiry T in
// years, volatility sigma, risk-free rate r and dividend yield q as continuously
// compounded fractions per year. With no time left or no volatility (T <= 0 or
// sigma <= 0) an option is worth its intrinsic value. Nothing is rejected: a zero or
// negative spot or strike makes the logarithm, and so the results, not a number.
//
// The normal distribution is the approximation of normal.h, so prices differ from exact
// Black-Scholes by up to about 1.5e-7 x (S + K); every consumer in the engine (strike
// selection, the synthetic chain, the pricing form) is defined on these figures.
//
// Pure, allocation-free, callable from any thread.
#pragma once

#include <cmath>

#include "engine/types/option_type.h"

namespace engine::math {

struct Greeks {
  double delta = 0;  // per dollar of spot
  double gamma = 0;  // change of delta per dollar of spot
  double theta = 0;  // per year of passing time (not per day)
  double vega = 0;   // per 1.00 of volatility (not per percentage point)
  double rho = 0;    // per 1.00 of rate
};

// The value of one option (not one contract).
double bs_price(types::OptionType right, double spot, double strike, double years, double sigma,
                double rate, double yield);

// The five sensitivities. With T <= 0 or sigma <= 0 the delta is a step (1 for a call in
// the money, -1 for a put in the money, 0 otherwise and at the money) and the rest are 0.
Greeks bs_greeks(types::OptionType right, double spot, double strike, double years, double sigma,
                 double rate, double yield);

// Both at once, for a caller that wants the price with its greeks (the pricing form): each
// member is bit for bit what bs_price and bs_greeks answer, at little more than the cost
// of bs_greeks alone.
struct PriceWithGreeks {
  double price = 0;
  Greeks greeks;
};
PriceWithGreeks bs_price_greeks(types::OptionType right, double spot, double strike, double years,
                                double sigma, double rate, double yield);

// The terms of a price that depend neither on the strike nor on the volatility: what every
// strike of one expiry shares at one moment. For callers that price or solve many strikes
// of one expiry (the synthetic chain, the simulator's deltas): each function that takes
// them answers bit for bit what its plain form answers for the same spot, years, rate and
// yield, without computing them again for every strike.
struct ExpiryTerms {
  ExpiryTerms(double spot, double years, double rate, double yield)
      : spot(spot),
        years(years),
        rate(rate),
        yield(yield),
        carry(rate - yield),
        sqrt_years(std::sqrt(years)),
        yield_discount(std::exp(-yield * years)),
        rate_discount(std::exp(-rate * years)) {}

  double spot, years, rate, yield;
  double carry;           // r - q
  double sqrt_years;      // sqrt T (not a number for T < 0, where no function uses it)
  double yield_discount;  // e^(-qT)
  double rate_discount;   // e^(-rT)
};

// The call's and the put's value at one strike of an expiry, each bit for bit what bs_price
// answers for that right, at about the cost of one of them: the synthetic chain quotes
// both rights of every strike.
struct CallPut {
  double call = 0;
  double put = 0;
};
CallPut bs_call_put(const ExpiryTerms& expiry, double strike, double sigma);

}  // namespace engine::math
