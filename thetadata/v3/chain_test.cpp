/*
 * Checks parse_chain against literal pages: which of the two record forms a record takes, how
 * shape faults rank against text faults, and how the caller's vector is appended to or restored.
 * The helpers chain and failure run one page through testing::rows_of and testing::outcome. A case
 * expecting "<read 0>" is a page that reads with no rows, as the empty-array cases show. Times are
 * compared as day plus minute of the day, so 09:30 on 5 January is {kJan5, 570}, that is 9 × 60 +
 * 30.
 */
#include "thetadata/v3/chain.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/market/calendar.h"
#include "thetadata/test_support.h"
#include "thetadata/v3/body.h"

namespace thetadata::v3 {
namespace {

using engine::market::days_from_civil;
using engine::types::OptionType;

const auto kJan5 = days_from_civil(2024, 1, 5);
const auto kJan19 = days_from_civil(2024, 1, 19);

using testing::as_tuples;
using testing::Row;

auto chain(std::string_view page) { return testing::rows_of(parse_chain, page); }
std::string failure(std::string_view page) { return testing::outcome(chain(page)); }

// A contract member without its enclosing braces, so each test can splice it into a record next to
// `data` or the flat members.
constexpr const char* kContract =
    R"("contract":{"expiration":"2024-01-19","strike":470,"right":"C"})";

TEST(ParseChain, ReadsGroupedFlatAndMixedRecordsInPageOrder) {
  // The first record gives two rows from its ticks, with the extra bid_size ignored and member
  // order free. The flat second reads "20240119" and "put" as 19 January and a put. The third has
  // `data` before `contract`, so its ticks are read afterwards by rewinding to them.
  const std::string page =
      std::string(R"({"response":[{)") + kContract +
      R"(,"data":[{"timestamp":"2024-01-05T09:30:00.000","bid":1.25,"ask":1.3,"bid_size":4},
                             {"ask":1.4,"bid":1.35,"timestamp":"2024-01-05T09:31:00.000"}]},
      {"expiration":"20240119","strike":465.5,"right":"put","timestamp":"2024-01-05T09:30:00","bid":0.5,"ask":0.55,"symbol":"SPY"},
      {"data":[{"timestamp":"2024-01-05T09:30:00","bid":2,"ask":2.1}],"contract":{"right":"p","strike":480,"expiration":"2024-01-19"}}
    ],"header":{"format":"json"}})";
  auto rows = chain(page);
  ASSERT_TRUE(rows.has_value()) << failure(page);
  const std::vector<Row> expected = {
      {{kJan5, 570}, 470, 1.25, 1.3, kJan19, OptionType::Call},
      {{kJan5, 571}, 470, 1.35, 1.4, kJan19, OptionType::Call},
      {{kJan5, 570}, 465.5, 0.5, 0.55, kJan19, OptionType::Put},
      {{kJan5, 570}, 480, 2, 2.1, kJan19, OptionType::Put},
  };
  EXPECT_EQ(as_tuples(*rows), expected);
}

TEST(ParseChain, GroupedWinsOverFlatOnlyWhenItFits) {
  // Both forms present: grouped.
  const std::string both =
      std::string("[{") + kContract +
      R"(,"data":[],"expiration":"2024-01-05","strike":1,"right":"P","timestamp":"2024-01-05T10:00","bid":1,"ask":2}])";
  // The contract and an empty `data` both fit, so the grouped form is taken and gives no row, even
  // though all six flat members are present.
  EXPECT_EQ(failure(both), "<read 0>");
  // A grouped form that does not fit (a tick without `ask`) leaves the flat one.
  const std::string fallback =
      std::string("[{") + kContract +
      R"(,"data":[{"timestamp":"x","bid":1}],"expiration":"2024-01-05","strike":1,"right":"P","timestamp":"2024-01-05T10:00","bid":1,"ask":2}])";
  // The tick lacks `ask`, so read_ticks fails and takes back its rows; the flat members then give
  // the only row, where 10:00 is minute 600.
  auto rows = chain(fallback);
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].time.minute_et, 600);
  EXPECT_EQ((*rows)[0].strike, 1);
  // A repeated contract undoes the rows its first data gave.
  const std::string repeated = std::string("[{") + kContract +
                               R"(,"data":[{"timestamp":"2024-01-05T09:30","bid":1,"ask":2}],)" +
                               kContract + "}]";
  // With two contracts the grouped form is not chosen, so the row from the first `data` is taken
  // back; with no flat members the record fits neither form.
  EXPECT_EQ(failure(repeated), kBodyMismatch);
}

TEST(ParseChain, ShapeFailuresReportTheBodyTextOrTheSyntaxFault) {
  // A null strike and a repeated strike each make the flat form unfit; an array record is refused
  // before any member is read.
  const std::pair<std::string, std::string> cases[] = {
      {"[]", "<read 0>"},
      {R"({"response":[]})", "<read 0>"},
      {R"({"response":null})", std::string(kBodyMismatch)},
      {"{}", std::string(kBodyMismatch)},
      {"null", std::string(kBodyMismatch)},
      {R"({"response":[],"response":[]})", std::string(kBodyMismatch)},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[] x", "trailing characters at line 1 column 4"},
      // The syntax fault is reported even though the shape failed before it.
      {R"([{"bad":1},{"x":tru}])", "expected ident at line 1 column 20"},
      // One valid record and one flat record missing `bid`.
      {R"([{"expiration":"2024-01-19","strike":1,"right":"C","timestamp":"2024-01-05T09:30","bid":1,"ask":2},
         {"expiration":"2024-01-19","strike":1,"right":"C","timestamp":"2024-01-05T09:30","ask":2}])",
       std::string(kBodyMismatch)},
      // null in a number's place, a repeated flat member.
      {R"([{"expiration":"2024-01-19","strike":null,"right":"C","timestamp":"2024-01-05T09:30","bid":1,"ask":2}])",
       std::string(kBodyMismatch)},
      {R"([{"expiration":"2024-01-19","strike":1,"strike":1,"right":"C","timestamp":"2024-01-05T09:30","bid":1,"ask":2}])",
       std::string(kBodyMismatch)},
      {"[[1,2]]", std::string(kBodyMismatch)},
  };
  for (const auto& [page, expected] : cases) EXPECT_EQ(failure(page), expected) << page;
}

TEST(ParseChain, AppendsToTheRowsGivenAndLeavesThemAsTheyWereOnFailure) {
  const std::string good = std::string("[{") + kContract +
                           R"(,"data":[{"timestamp":"2024-01-05T09:30","bid":1,"ask":2}]}])";
  // Starts with one default row, so each good page appends its single row after it, giving 3 after
  // two pages.
  std::vector<feed::QuoteRow> rows(1);
  ASSERT_TRUE(parse_chain(good, rows).has_value());
  ASSERT_TRUE(parse_chain(good, rows).has_value());
  EXPECT_EQ(rows.size(), 3u);
  // The trailing " x" fails after the page's row was appended, and parse_chain resizes back to the
  // size it found.
  EXPECT_FALSE(parse_chain(good + " x", rows).has_value());
  EXPECT_FALSE(
      parse_chain(
          R"([{"expiration":"2024-01-19","strike":1,"right":"C","timestamp":"2024-01-05T09:30","bid":1,"ask":2},
                               {"expiration":"bad","strike":1,"right":"C","timestamp":"2024-01-05T09:30","bid":1,"ask":2}])",
          rows)
          .has_value());
  // The second page's first record was valid and appended a row, but the page's failure removes it
  // too, leaving 3.
  EXPECT_EQ(rows.size(), 3u);
}

TEST(ParseChain, TextFailuresComeAfterTheShapeInPageOrder) {
  // An empty `data` adds no row, so add_row never checks the contract's texts. Once a failure is
  // noted, later rows return at once, so the first one stays. A shape failure from read_body is
  // returned before the noted text failure is consulted.
  const std::pair<std::string, std::string> cases[] = {
      // An empty data leaves the contract unexamined; one tick examines it.
      {R"([{"contract":{"expiration":"garbage","strike":1,"right":"C"},"data":[]}])", "<read 0>"},
      {R"([{"contract":{"expiration":"garbage","strike":1,"right":"C"},"data":[{"timestamp":"2024-01-05T09:30","bid":1,"ask":2}]}])",
       "bad expiration garbage"},
      // The timestamp is examined first, then the expiration, then the right.
      {R"([{"expiration":"bad-exp","strike":1,"right":"x","timestamp":" noon ","bid":1,"ask":2}])",
       "bad timestamp  noon "},
      {R"([{"expiration":"2024-01-19","strike":1,"right":"calls","timestamp":"2024-01-05T09:30","bid":1,"ask":2}])",
       "bad right calls"},
      // The first failing row wins, and a later shape fault beats both.
      {R"([{"expiration":"2024-01-19","strike":1,"right":"R1","timestamp":"2024-01-05T09:30","bid":1,"ask":2},
          {"expiration":"2024-01-19","strike":1,"right":"R2","timestamp":"2024-01-05T09:30","bid":1,"ask":2}])",
       "bad right R1"},
      {R"([{"expiration":"2024-01-19","strike":1,"right":"R1","timestamp":"2024-01-05T09:30","bid":1,"ask":2},{}])",
       std::string(kBodyMismatch)},
  };
  for (const auto& [page, expected] : cases) EXPECT_EQ(failure(page), expected) << page;
}

}  // namespace
}  // namespace thetadata::v3
