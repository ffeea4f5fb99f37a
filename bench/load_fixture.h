// The window the load benchmarks pull and read back, shared by the command benchmarks:
// 20 days of one-minute bars of 768 contracts (128 strikes x 3 expiries x call and put),
// about 300,000 quotes a day, served by the fake ThetaData Terminal on loopback.
#pragma once

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/loading/load_window.h"
#include "feed/chain_request.h"
#include "testing/fake_terminal.h"
#include "testing/temp_dir.h"

namespace bench_support {

inline constexpr int kLoadDays = 20;

// The benchmarks' 20-day window of SPXW on SPX.
feed::ChainRequest load_window_request();

struct LoadTerminal {
  testing_support::FakeTerminal fake;
  quandrel_lib::VendorAddresses addresses;
  // The cache the untimed first load filled.
  testing_support::TempDir filled;
  quandrel_lib::AppState filled_state{filled.path()};
  // The requests of that load, in arrival order.
  std::vector<std::string> requests;

  LoadTerminal();
};

// The fake with every answer of the window rendered once, and the cache that load filled;
// made on first use, kept to the end of the program. Aborts when the first load fails.
LoadTerminal& load_terminal();

}  // namespace bench_support
