// A chain load as the page makes it, in the real window under Xvfb: the host's window
// (WebWindow with its asset scheme, bridge and page guard) on the host's test page, its
// commands going to the real command handler over a cache in a temporary folder and the
// fake terminal on 127.0.0.1. The page's channel receives the load's progress before the
// answer, and the loaded chain reads back as that answer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/app_state.h"
#include "app/commands/handler.h"
#include "engine/market/calendar.h"
#include "platform/host/test_window.h"
#include "platform/json/json.h"
#include "testing/fake_terminal.h"
#include "testing/ipc_test_host.h"
#include "testing/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using engine::market::DayNumber;
using platform::host::testing::TestWindow;

const DayNumber kJan3 = engine::market::days_from_civil(2024, 1, 3);

std::string window(DayNumber first, DayNumber last) {
  return R"({"option_root":"SPXW","underlying":{"kind":"index","symbol":"SPX"},"start":)" +
         std::to_string(first) + R"(,"end":)" + std::to_string(last) +
         R"(,"max_dte":2,"interval_minutes":30,"session_start_minute":570,)"
         R"("session_end_minute":960,"rate":0.05,"dividend_yield":0.01})";
}

TEST(LoadChainInTheWindow, ProgressArrivesBeforeTheAnswerAndTheChainReadsBack) {
  // Kept for the life of the process, as the program keeps them: a task may outlive the test.
  static testing_support::FakeTerminal terminal;
  static testing_support::TempDir data;
  static quandrel_lib::AppState state(data.path());
  static testing_support::ScriptedSaveDialog dialog;
  static quandrel_lib::Handler handler(state, dialog, {.terminal_base_url = terminal.base_url()});
  terminal.market.expirations = {kJan3, kJan3 + 1, kJan3 + 2, kJan3 + 5, kJan3 + 6};

  // The cache holds January 3 already.
  testing_support::TestHost seeding([](platform::ipc::Request& r) { return handler.handle(r); });
  const auto seeded = seeding.send(
      "load_chain",
      R"({"source":{"vendor":"theta","version":"v3"},"request":)" + window(kJan3, kJan3) +
          R"(,"onProgress":)" +
          testing_support::TestPage::channel_argument(seeding.page()->open_channel()) + "}");
  const auto seeded_answer = seeded->wait();
  ASSERT_TRUE(seeded_answer && seeded_answer->resolved);

  TestWindow& t = TestWindow::get();
  t.commands = [](platform::ipc::Request& r) { return handler.handle(r); };
  const auto result = t.js(
      "const progress = [];"
      "const channel = new __QUANDREL__.Channel(m => progress.push(m));"
      "const summary = await __QUANDREL__.invoke('load_chain', {"
      "  source: {vendor: 'theta', version: 'v3'}, request: " +
          window(kJan3, kJan3 + 1) +
          ", onProgress: channel});"
          "const seen = progress.length;"
          "const loaded = await __QUANDREL__.invoke('loaded_chain');"
          // The page's own text of what it saw (the view's JSON of a value may reorder members).
          "return JSON.stringify({seen, progress,"
          "  same: JSON.stringify(loaded) === JSON.stringify(summary),"
          "  source: summary.source, bars: summary.bars, expiries: summary.expiries})",
      60s);
  ASSERT_TRUE(result) << result.error();
  const auto seen = platform::json::from_text<std::string>(*result);
  ASSERT_TRUE(seen) << *result;
  const std::string day = std::to_string(kJan3 + 1);
  const std::string first = std::to_string(kJan3);
  EXPECT_EQ(*seen, R"({"seen":3,"progress":[{"days_done":0,"days_total":1,"date":)" + day +
                       R"(,"reading":null,"released_chain":false},)"
                       R"({"days_done":1,"days_total":1,"date":)" +
                       day +
                       R"(,"reading":null,"released_chain":false},)"
                       R"({"days_done":1,"days_total":1,"date":)" +
                       first +
                       R"(,"reading":2,"released_chain":false}],"same":true,)"
                       R"("source":{"pulled_from":{"vendor":"theta",)"
                       R"("version":"v3"},"days_cached":1,"days_pulled":1},"bars":28,)"
                       R"("expiries":3})");
}

}  // namespace
