// The market of the interface's end-to-end runs, and a cache seeded from it through the
// program's own load and day writer (never files written by hand), shared by the browser
// runs' fixtures program and the desktop window's run under Xvfb.
//
// The market: SPXW on SPX, one expiration each Friday of 2024 and 2025, at the strikes
// 4700 and 4710 (testing/fake_terminal.h).
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "engine/market/calendar.h"
#include "feed/chain_request.h"
#include "testing/fake_terminal.h"

namespace ui_fixtures {

// Gives `terminal` the market above.
void set_market(testing_support::FakeTerminal& terminal);

// The window of SPXW at `interval_minutes` bars, expiries up to 60 days out, over the
// regular session, at a 4 % rate.
feed::ChainRequest spxw_window(engine::market::DayNumber first, engine::market::DayNumber last,
                               std::uint16_t interval_minutes = 1);

// Loads the window from the terminal at `terminal_url` into the cache of the data folder
// `folder`; answers the days stored, or the load's error as its JSON text.
std::expected<std::uint64_t, std::string> seed(const std::filesystem::path& folder,
                                               const feed::ChainRequest& window,
                                               const std::string& terminal_url);

}  // namespace ui_fixtures
