/*
 * Gives the fake terminal a fixed market and seeds a cache from it through the program's own
 * loader. set_market() fills the terminal's expirations, spxw_window() builds the SPXW request,
 * and seed() runs load_window() against the terminal into the folder's cache and answers how many
 * days were pulled.
 */
#include "testing/ui_fixtures/seed.h"

#include "app/app_state.h"
#include "app/loading/load_window.h"
#include "platform/json/json.h"

namespace ui_fixtures {

using engine::market::days_from_civil;

void set_market(testing_support::FakeTerminal& terminal) {
  // Cleared first, so calling this twice does not duplicate expirations.
  terminal.market.expirations.clear();
  // Steps of 7 from the first day, both ends included.
  for (auto day = days_from_civil(2024, 1, 5); day <= days_from_civil(2025, 12, 26); day += 7) {
    terminal.market.expirations.push_back(day);
  }
}

feed::ChainRequest spxw_window(engine::market::DayNumber first, engine::market::DayNumber last,
                               std::uint16_t interval_minutes) {
  return feed::ChainRequest{.option_root = "SPXW",
                            .underlying = feed::underlying::Index{"SPX"},
                            .start = first,
                            .end = last,
                            .interval_minutes = interval_minutes,
                            .max_dte = 60,
                            .session_start_minute = 570,
                            .session_end_minute = 960,
                            .rate = 0.04,
                            .dividend_yield = 0};
}

std::expected<std::uint64_t, std::string> seed(const std::filesystem::path& folder,
                                               const feed::ChainRequest& window,
                                               const std::string& terminal_url) {
  const quandrel_lib::AppState state(folder);
  // The progress callback ignores every report; only the terminal base URL is overridden.
  auto loaded = quandrel_lib::load_window(
      quandrel_lib::vendor::ThetaData{thetadata::ApiVersion::V3}, window, state,
      [](const quandrel_lib::LoadProgress&) {}, {.terminal_base_url = terminal_url});
  // A failed load comes back as its wire form's JSON text.
  if (!loaded)
    return std::unexpected(platform::json::to_text(quandrel_lib::to_wire(loaded.error())));
  return loaded->source.days_pulled;
}

}  // namespace ui_fixtures
