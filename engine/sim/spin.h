// Waiting a moment for another thread before going to sleep.
//
// The chain index's threads wait for each other only for work of some microseconds (a
// snapshot's expiries, an expiry's quotes, a few implied volatilities); a sleep and a wake
// cost about as much, and far more on a busy machine, where the woken thread waits for a
// processor. So a waiter first checks, pausing between checks, for about as long.
#pragma once

namespace engine::sim {

// Whether done() turned true within a short spin (some thousand cycles of pauses); it is
// checked once more at the end.
template <class Done>
bool spin_until(Done done) {
  for (int spin = 0; spin < 512; ++spin) {
    if (done()) return true;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  return done();
}

}  // namespace engine::sim
