/*
 * Checks the compact text of each kind's error object, and how set_detail nests one inside an
 * enclosing error object.
 */
#include "engine/sim/backtest_error.h"

#include <gtest/gtest.h>

namespace engine::sim {
namespace {

using platform::json::to_text;
using platform::json::Value;

TEST(BacktestErrorJson, ErrorObjects) {
  struct Case {
    BacktestError error;
    const char* text;
  };
  const Case cases[] = {
      {NoLegs{}, R"({"error":"no_legs"})"},
      {ZeroSize{}, R"({"error":"zero_size"})"},
      {ZeroMaxConcurrent{}, R"({"error":"zero_max_concurrent"})"},
      {NoData{}, R"({"error":"no_data"})"},
      {BadTime{" 24:00\t"}, R"({"detail":" 24:00\t","error":"bad_time"})"},
      {BadTime{"say \"x\""}, R"({"detail":"say \"x\"","error":"bad_time"})"},
  };
  // Comparing whole texts also checks member order ("detail" before "error") and that a bad_time
  // text keeps its spaces, tab and quotes, escaped only as JSON needs.
  for (const Case& c : cases) EXPECT_EQ(to_text(error_object(c.error)), c.text);
}

TEST(BacktestErrorJson, NestsAsTheDetailOfAnEnclosingError) {
  Value command = Value::object({{"error", "backtest"}});
  // The nested object keeps its own alphabetical order inside the outer one.
  set_detail(command, BadTime{"25:00"});
  EXPECT_EQ(to_text(command),
            R"({"detail":{"detail":"25:00","error":"bad_time"},"error":"backtest"})");
}

}  // namespace
}  // namespace engine::sim
