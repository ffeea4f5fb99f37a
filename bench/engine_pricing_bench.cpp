// Price with greeks and implied volatility per call, ours beside QuantLib's, over a grid of
// index options like the ones a backtest prices: 81 strikes 20% either side of a 5000
// spot, 1 to 60 days out, volatilities of 10% to 40%.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ql/errors.hpp>
#include <ql/option.hpp>
#include <ql/pricingengines/blackcalculator.hpp>
#include <ql/pricingengines/blackformula.hpp>
#include <vector>

#include "engine/math/black_scholes.h"
#include "engine/math/implied_vol.h"

namespace {

using engine::types::OptionType;

struct Contract {
  OptionType right;
  double spot, strike, years, sigma, rate, yield, price;
};

const std::vector<Contract>& grid() {
  static const std::vector<Contract> contracts = [] {
    std::vector<Contract> out;
    for (const OptionType right : {OptionType::Call, OptionType::Put})
      for (int k = 0; k <= 80; ++k)
        for (const int days : {1, 2, 7, 14, 30, 60})
          for (const double sigma : {0.1, 0.18, 0.4}) {
            Contract c{right, 5000, 4000 + 25.0 * k, days / 365.0, sigma, 0.04, 0.013, 0};
            c.price = engine::math::bs_price(c.right, c.spot, c.strike, c.years, c.sigma, c.rate,
                                             c.yield);
            out.push_back(c);
          }
    return out;
  }();
  return contracts;
}

// Only quotes worth at least a cent: cheaper ones trade at the minimum tick and are no
// question anyone asks of an implied-volatility search.
const std::vector<Contract>& priced_grid() {
  static const std::vector<Contract> contracts = [] {
    std::vector<Contract> out;
    for (const Contract& c : grid())
      if (c.price >= 0.01) out.push_back(c);
    return out;
  }();
  return contracts;
}

void BM_PriceGreeksOurs(benchmark::State& state) {
  const auto& contracts = grid();
  for (auto _ : state) {
    for (const Contract& c : contracts) {
      benchmark::DoNotOptimize(engine::math::bs_price_greeks(c.right, c.spot, c.strike, c.years,
                                                             c.sigma, c.rate, c.yield));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(contracts.size()));
}
BENCHMARK(BM_PriceGreeksOurs)->Name("engine/price_greeks/ours");

void BM_PriceGreeksQuantLib(benchmark::State& state) {
  const auto& contracts = grid();
  for (auto _ : state) {
    for (const Contract& c : contracts) {
      const QuantLib::BlackCalculator ql(
          c.right == OptionType::Call ? QuantLib::Option::Call : QuantLib::Option::Put, c.strike,
          c.spot * std::exp((c.rate - c.yield) * c.years), c.sigma * std::sqrt(c.years),
          std::exp(-c.rate * c.years));
      benchmark::DoNotOptimize(ql.value());
      benchmark::DoNotOptimize(ql.delta(c.spot));
      benchmark::DoNotOptimize(ql.gamma(c.spot));
      benchmark::DoNotOptimize(ql.theta(c.spot, c.years));
      benchmark::DoNotOptimize(ql.vega(c.years));
      benchmark::DoNotOptimize(ql.rho(c.years));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(contracts.size()));
}
BENCHMARK(BM_PriceGreeksQuantLib)->Name("engine/price_greeks/quantlib");

void BM_ImpliedVolOurs(benchmark::State& state) {
  const auto& contracts = priced_grid();
  for (auto _ : state) {
    for (const Contract& c : contracts) {
      benchmark::DoNotOptimize(
          engine::math::implied_vol(c.right, c.price, c.spot, c.strike, c.years, c.rate, c.yield));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(contracts.size()));
}
BENCHMARK(BM_ImpliedVolOurs)->Name("engine/implied_vol/ours");

// QuantLib's Newton search on the forward, to the same 1e-8 price accuracy.
void BM_ImpliedVolQuantLib(benchmark::State& state) {
  const auto& contracts = priced_grid();
  for (auto _ : state) {
    for (const Contract& c : contracts) {
      try {
        const double discount = std::exp(-c.rate * c.years);
        benchmark::DoNotOptimize(QuantLib::blackFormulaImpliedStdDev(
            c.right == OptionType::Call ? QuantLib::Option::Call : QuantLib::Option::Put, c.strike,
            c.spot * std::exp((c.rate - c.yield) * c.years), c.price, discount, 0.0,
            QuantLib::Null<QuantLib::Real>(), 1e-8, 100));
      } catch (const QuantLib::Error&) {
        // A contract QuantLib's solver cannot bracket still counts as one call.
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(contracts.size()));
}
BENCHMARK(BM_ImpliedVolQuantLib)->Name("engine/implied_vol/quantlib");

}  // namespace
