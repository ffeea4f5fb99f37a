// What the tests of loading a chain through the handler share: the window they ask for, the
// sources, and a handler wired to the fake terminal on 127.0.0.1 and a real cache in a
// temporary folder, reached through the test host as the page reaches it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/commands/handler.h"
#include "engine/market/calendar.h"
#include "testing/fake_terminal.h"
#include "testing/ipc_test_host.h"
#include "testing/temp_dir.h"

namespace quandrel_lib::test {

inline const engine::market::DayNumber kJan3 = engine::market::days_from_civil(2024, 1, 3);

// SPXW on SPX from `first` to `last`, two days out at most, 09:30 to 16:00.
inline std::string window(engine::market::DayNumber first, engine::market::DayNumber last,
                          const std::string& underlying = R"({"kind":"index","symbol":"SPX"})",
                          int interval = 30) {
  return R"({"option_root":"SPXW","underlying":)" + underlying + R"(,"start":)" +
         std::to_string(first) + R"(,"end":)" + std::to_string(last) +
         R"(,"max_dte":2,"interval_minutes":)" + std::to_string(interval) +
         R"(,"session_start_minute":570,"session_end_minute":960,"rate":0.05,)"
         R"("dividend_yield":0.01})";
}

constexpr const char* kTheta3 = R"({"vendor":"theta","version":"v3"})";
constexpr const char* kTheta2 = R"({"vendor":"theta","version":"v2"})";
constexpr const char* kCache = R"({"vendor":"cache"})";

class HandlerOnTerminal : public ::testing::Test {
 protected:
  HandlerOnTerminal() {
    terminal_.market.expirations = {kJan3, kJan3 + 1, kJan3 + 2, kJan3 + 5, kJan3 + 6};
  }

  struct Loading {
    std::shared_ptr<testing_support::TestCall> call;
    std::uint64_t channel;
  };

  // A load_chain call sent, with a progress channel of its own.
  Loading start(const std::string& source, const std::string& request) {
    const std::uint64_t channel = host_.page()->open_channel();
    auto call = host_.send(
        "load_chain", R"({"source":)" + source + R"(,"request":)" + request + R"(,"onProgress":)" +
                          testing_support::TestPage::channel_argument(channel) + "}");
    EXPECT_NE(call, nullptr);
    return {std::move(call), channel};
  }

  static testing_support::IpcAnswer answer_of(const Loading& loading) {
    auto answer = loading.call->wait();
    return answer ? *answer : testing_support::IpcAnswer{false, "\"no answer\""};
  }

  testing_support::IpcAnswer load(const std::string& source, const std::string& request) {
    return answer_of(start(source, request));
  }

  testing_support::IpcAnswer call(const std::string& command, const std::string& arguments = "{}") {
    return host_.call(command, arguments);
  }

  testing_support::FakeTerminal terminal_;
  testing_support::TempDir dir_;
  AppState state_{dir_.path()};
  testing_support::ScriptedSaveDialog dialog_;
  Handler handler_{state_, dialog_, {.terminal_base_url = terminal_.base_url()}};
  testing_support::TestHost host_{[this](platform::ipc::Request& r) { return handler_.handle(r); }};
};

}  // namespace quandrel_lib::test
