#include "databento/refusal.h"

#include <gtest/gtest.h>

#include "databento/detail.h"

namespace databento::refusal {
namespace {

TEST(SaysNoData, OnlyTheDetailOfAJsonBodyCounts) {
  const struct {
    const char* body;
    bool no_data;
  } cases[] = {
      {R"({"detail":"No data found for the request"})", true},
      {R"({"detail":"NO RECORDS in range","case":"x"})", true},
      {R"({"detail":"the query returned no records"})", true},
      {R"({"detail":"no  data"})", false},
      {R"({"detail":"Authentication failed."})", false},
      {R"({"message":"no data"})", false},
      {R"({"detail":null})", false},
      {R"({"detail":["no data"]})", false},
      {R"({"detail":{"case":"x","message":"No data found for the request.","status_code":422}})",
       true},
      {R"({"detail":{"case":"no data","message":"Authentication failed."}})", false},
      {R"({"detail":{"payload":{"message":"no data"}}})", false},
      {"no data", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(says_no_data(c.body), c.no_data) << c.body;
  }
}

TEST(FirstNamedTime, FindsTheFirstDateTimeRun) {
  constexpr std::int64_t k20240308At201500 = 1709928900;
  const struct {
    std::string_view detail;
    std::optional<std::int64_t> seconds;
  } cases[] = {
      {"Account has no access to data after 2024-03-08 20:15:00+00:00", k20240308At201500},
      {"end time 2024-03-08T20:15:00.000000000Z is after the available range", k20240308At201500},
      {"2024-03-08 20:15:00", k20240308At201500},
      {"from 2024-03-08 20:15 or 2024-03-08 20:15:00", k20240308At201500},
      {"ranges 2024-03-08 20:15:00 and 2024-03-09 01:00:00", k20240308At201500},
      {"at 2024-03-08_20:15:00", std::nullopt},
      {"at 2024-13-08 20:15:00, then 2024-03-08 20:15:00", std::nullopt},
      {"at 2024-03-08 24:00:00", std::nullopt},
      {"at 2024-03-08 20:15:0", std::nullopt},
      {"\xC3\xA9 2024-03-08 20:15:00 \xC3\xA9", k20240308At201500},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_named_time(c.detail), c.seconds) << c.detail;
  }
}

// The available end as a refusal names it: the payload's `available_end` first, else the
// time after "available end" in its words, never the query's own start that the words
// name before it.
TEST(AvailableEnd, PrefersThePayloadThenTheTimeAfterItsName) {
  constexpr std::int64_t k20250220At1300 = 1740056400;
  constexpr std::int64_t k20250220At1430 = k20250220At1300 + 5400;
  const std::string start_after =
      "`start` in query ('2025-02-20 14:30:00+00:00') was after the available end of dataset "
      "OPRA.PILLAR ('2025-02-20 13:00:00+00:00').";
  const auto body = [](const std::string& message, const std::string& payload) {
    return R"({"detail":{"case":"data_start_after_available_end","message":")" + message +
           R"(","status_code":422,"docs":"https://databento.com/docs","payload":)" + payload + "}}";
  };
  const struct {
    std::string body;
    std::optional<std::int64_t> seconds;
  } cases[] = {
      {body(start_after, R"({"dataset":"OPRA.PILLAR","start":"2025-02-20T14:30:00.000000000Z",)"
                         R"("available_end":"2025-02-20T13:00:00.000000000Z"})"),
       k20250220At1300},
      // The payload wins over the words, in either form of a time.
      {body(start_after, R"({"available_end":"2025-02-20 14:30:00+00:00"})"), k20250220At1430},
      // Without a readable payload, the words after "available end".
      {body(start_after, "{}"), k20250220At1300},
      {body(start_after, R"({"available_end":null})"), k20250220At1300},
      {body(start_after, R"({"available_end":"soon"})"), k20250220At1300},
      {body(start_after, R"("OPRA.PILLAR")"), k20250220At1300},
      {R"({"detail":"data is published up to the available end 2025-02-20T13:00:00Z"})",
       k20250220At1300},
      // Words naming no available end name none, whatever other time they hold.
      {body("`start` in query ('2025-02-20 14:30:00+00:00') was after the available end.", "{}"),
       std::nullopt},
      {R"({"detail":"Account has no access to data after 2025-02-20 13:00:00+00:00"})",
       std::nullopt},
      {"available end 2025-02-20 13:00:00", k20250220At1300},  // a plain-text body's words
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(available_end(c.body, detail_of(c.body)), c.seconds) << c.body;
  }
}

}  // namespace
}  // namespace databento::refusal
