// The synthetic chain's source of standard normal draws: reproducible on every platform,
// so that the same seed gives the same chain bit for bit.
//
// A 64-bit linear congruential generator (multiplier 6364136223846793005, increment
// 1442695040888963407, modulo 2^64) feeds the cosine branch of Box-Muller: each draw
// advances the state twice and turns the top 53 bits of each new state into a uniform
// u = bits x 2^-53; z = sqrt(-2 ln max(u1, 1e-12)) x cos(2 pi u2). The sine branch is
// never used. Not thread-safe: one instance per chain.
#pragma once

#include <cmath>
#include <cstdint>

namespace engine::synth {

class NormalDraws {
 public:
  explicit NormalDraws(std::uint64_t seed) : state_(seed) {}

  double next() {
    const double u1 = uniform();
    const double u2 = uniform();
    return std::sqrt(-2 * std::log(std::fmax(u1, 1e-12))) * std::cos(6.283185307179586 * u2);
  }

 private:
  double uniform() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(state_ >> 11) * 0x1p-53;
  }

  std::uint64_t state_;
};

}  // namespace engine::synth
