#include "databento/refusal.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace databento::refusal
