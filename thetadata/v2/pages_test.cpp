/*
 * Tests the version-2 page readers on small hand-built pages. It covers quote conversion, the
 * order in which shape, header and value faults are reported, the index and stock price columns
 * with clamped times, and the accepted and refused forms of an expiration. The helpers contract
 * and page splice raw JSON text, so an expiration argument lands in the page exactly as written.
 */
#include "thetadata/v2/pages.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/market/calendar.h"
#include "platform/json/json.h"
#include "platform/unicode/text.h"
#include "thetadata/test_support.h"

namespace thetadata::v2 {
namespace {

using engine::market::days_from_civil;
using engine::types::OptionType;
using testing::as_tuples;
using testing::outcome;
using testing::Row;

auto quotes(std::string_view page) { return testing::rows_of(parse_quotes, page); }

const auto kJan5 = days_from_civil(2024, 1, 5);
const auto kJan19 = days_from_civil(2024, 1, 19);

// A tick at 09:30 (34,200,000 ms) on 2024-01-05 with bid 1.25 and ask 1.3.
constexpr const char* kTick = "[34200000,10,4,1.25,50,12,5,1.3,50,20240105]";

// The strike of 470000 thousandths is 470 in the expected rows. The expiration is spliced without
// quotes, so it becomes a JSON number of whatever form is passed.
std::string contract(const char* expiration, const char* right, const std::string& ticks) {
  return std::string(R"({"contract":{"expiration":)") + expiration +
         R"(,"strike":470000,"right":")" + right + R"("},"ticks":[)" + ticks + "]}";
}

// The header carries an unlisted member, error_type null and next_page as the text null, and the
// reader lets all three through.
std::string page(const std::string& response) {
  return R"({"header":{"latency_ms":3,"error_type":null,"next_page":"null"},"response":[)" +
         response + "]}";
}

TEST(ParseQuotes, ConvertsContractsAndTicks) {
  // The second tick has eleven elements and 34,259,999 ms, which still gives minute 570.
  auto rows = quotes(page(contract("20240119", "C", kTick) + "," +
                          contract("20240119", "P", "[34259999,0,0,2,0,0,0,2.5,0,20240105,7]")));
  ASSERT_TRUE(rows.has_value()) << outcome(rows);
  const std::vector<Row> expected = {{{kJan5, 570}, 470, 1.25, 1.3, kJan19, OptionType::Call},
                                     {{kJan5, 570}, 470, 2, 2.5, kJan19, OptionType::Put}};
  EXPECT_EQ(as_tuples(*rows), expected);
  // A page without a header reads.
  EXPECT_EQ(outcome(quotes(R"({"response":[]})")), "<read 0>");
  // The ticks may come before the contract.
  EXPECT_EQ(outcome(quotes(std::string(R"({"response":[{"ticks":[)") + kTick +
                           R"(],"contract":{"right":"C","strike":1,"expiration":20240119}}]})")),
            "<read 1>");
}

TEST(ParseQuotes, FailsForShapeThenHeaderThenValues) {
  // Each pair is a page and the one message it must fail with. Shape messages carry the reader's
  // line and column; header and value messages carry no position.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"header":{}})", "missing field `response` at line 1 column 13"},
      {"7", "invalid type: integer `7`, expected struct Envelope at line 1 column 1"},
      {page(contract("20240119.0", "C", "")),
       "invalid type: floating point `20240119.0`, expected i64 at line 1 column 112"},
      {page(contract("20240119", "C", "[1,null]")),
       "invalid type: null, expected f64 at line 1 column 156"},
      {page("") + " x", "trailing characters at line 1 column 80"},
      {R"({"response":[],"response":[]})", "duplicate field `response` at line 1 column 26"},
      // The header is tested after the shape, before the values.
      {R"({"header":{"error_type":"NO_DATA"},"response":[)" + contract("20241305", "C", "") + "]}",
       "terminal reported NO_DATA"},
      {R"({"header":{"error_type":"NO_DATA"},"response":[)" + contract("20241305", "C", "") +
           ",1]}",
       "invalid type: integer `1`, expected struct BulkContract at line 1 column 124"},
      // A bad expiration or right fails even without ticks.
      {page(contract("20241305", "C", "")), "bad expiration 20241305"},
      {page(contract("4315307269", "C", "")), "bad expiration 4315307269"},
      {page(contract("20240119", "X", "")), "bad right X"},
      {page(contract("20240119", "C", "[1,2,3,4,5,6,7,8,9]")), "short quote tick of 9 fields"},
      {page(contract("20240119", "C", "[1,2,3,4,5,6,7,8,9,20241305]")), "bad date 20241305"},
      {page(contract("20240119", "C", "[1,2,3,4,5,6,7,8,9,2.5e7]")), "bad date 25000000"},
      // The first failure in page order wins.
      {page(contract("20240119", "C", "[1]") + "," + contract("20240119", "X", "")),
       "short quote tick of 1 fields"},
  };
  // Each page's failure text is compared, and the page is printed on a mismatch.
  for (const auto& [text, expected] : cases) EXPECT_EQ(outcome(quotes(text)), expected) << text;
  // Only the low 32 bits count: 2^32 + 20240119 is 2024-01-19.
  EXPECT_EQ(outcome(quotes(page(contract("4315207415", "C", kTick)))), "<read 1>");
}

TEST(ParsePrices, ReadsIndexAndStockColumns) {
  // Index rows are time, price and date, so 34,200,000 ms on 20240105 is 09:30 at 4700.25.
  auto index = parse_prices(page("[34200000,4700.25,20240105]"), kIndexColumns);
  ASSERT_TRUE(index.has_value()) << outcome(index);
  EXPECT_EQ(index->at(0), (feed::assemble::UnderlyingPrice{{kJan5, 570}, 4700.25}));
  // A stock bar stamped 09:31 gives its open, not its close of a minute later.
  auto stock = parse_prices(page("[34260000,470,471,469,470.5,1000,9,20240105]"), kStockColumns);
  ASSERT_TRUE(stock.has_value()) << outcome(stock);
  EXPECT_EQ(stock->at(0), (feed::assemble::UnderlyingPrice{{kJan5, 571}, 470}));

  // With the date in column 2, a row needs three fields, so two fail; a stock row fails the same
  // way with seven, as its date is column 7.
  EXPECT_EQ(outcome(parse_prices(page("[34200000,4700.25]"), kIndexColumns)),
            "short price row of 2 fields");
  EXPECT_EQ(outcome(parse_prices(page("[1,2,3,4,5,6,7]"), kStockColumns)),
            "short price row of 7 fields");
  // January has no 32nd day.
  EXPECT_EQ(outcome(parse_prices(page("[1,2,20240132]"), kIndexColumns)), "bad date 20240132");
  // Times clamp instead of wrapping.
  auto late = parse_prices(page("[-5,1,20240105],[1e12,1,20240105]"), kIndexColumns);
  ASSERT_TRUE(late.has_value());
  EXPECT_EQ(late->at(0).first.minute_et, 0);
  EXPECT_EQ(late->at(1).first.minute_et, 65535);
}

TEST(ExpirationDay, AcceptsIntegersAndIntegerStrings) {
  // A bare integer, a quoted one, a leading plus sign and surrounding spaces all read as
  // 2024-01-19.
  for (const char* text : {"20240119", R"("20240119")", R"("+20240119")", R"(" 20240119 ")"}) {
    EXPECT_EQ(expiration_day(platform::json::parse(text).value()), kJan19) << text;
  }
  // The quote mark that opens the shown string takes one of the kept code points, leaving one
  // fewer x before the ellipsis.
  const std::string cut = std::string(platform::unicode::kQuotedCodePoints - 1, 'x') + "\u2026";
  // -20240119 is a whole number but no date; null and an array are the wrong kinds.
  const std::pair<std::string, std::string> refused[] = {
      {R"("2024-01-19")", R"(bad expiration "2024-01-19")"},
      {"20240119.0", "bad expiration 20240119.0"},
      {"1e300", "bad expiration 1e+300"},  // compact, not 301 digits
      {"-0.5", "bad expiration -0.5"},
      {"null", "bad expiration null"},
      {"[20240119]", "bad expiration [20240119]"},
      {"-20240119", "bad expiration -20240119"},
      // A long value is quoted by its first code points only.
      {"\"" + std::string(1 << 20, 'x') + "\"", "bad expiration \"" + cut},
  };
  for (const auto& [text, message] : refused) {
    auto day = expiration_day(platform::json::parse(text).value());
    ASSERT_FALSE(day.has_value()) << text.substr(0, 40);
    EXPECT_EQ(std::get<ParseError>(day.error()).text, message);
  }
  // Mixed numbers and strings read in page order, and the repeated 20240119 is kept.
  auto days = parse_expirations(R"({"response":[20240119,"20240105",20240119]})");
  EXPECT_EQ(days.value(), (std::vector<engine::market::DayNumber>{kJan19, kJan5, kJan19}));
  // One boolean item fails the whole page.
  EXPECT_EQ(outcome(parse_expirations(R"({"response":[20240119,true]})")), "bad expiration true");
}

}  // namespace
}  // namespace thetadata::v2
