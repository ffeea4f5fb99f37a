// Every reader of terminal pages quotes a bad text as platform::unicode::excerpt cuts it,
// so a megabyte field makes a message of a few hundred bytes that still shows the field.
#include "thetadata/page_reading.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/unicode/text.h"
#include "thetadata/test_support.h"
#include "thetadata/v2/pages.h"
#include "thetadata/v3/chain.h"
#include "thetadata/v3/lists.h"

namespace thetadata {
namespace {

using testing::outcome;

// A megabyte of one character, and its quoted form: the first 300 code points, then "…".
std::string huge(const std::string& c) {
  // Appends whole copies of `c` until the string reaches 1 MiB, so a two-byte character is never
  // split at the end.
  std::string out;
  while (out.size() < (1u << 20)) out += c;
  return out;
}
// `count` copies of the character and then an ellipsis, which is how a cut text ends.
std::string quoted(const std::string& c, std::size_t count = platform::unicode::kQuotedCodePoints) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += c;
  return out + "\u2026";
}

// A valid timestamp, so in the grouped case only the contract's right is bad.
const std::string kTimestamp = R"("timestamp":"2024-01-05T09:30")";

// One flat version-3 chain row in which only the three fields passed in can be spoiled; strike and
// prices are always valid.
std::string v3_flat(const std::string& expiration, const std::string& right,
                    const std::string& timestamp) {
  return R"([{"expiration":")" + expiration + R"(","strike":470,"right":")" + right +
         R"(","timestamp":")" + timestamp + R"(","bid":1,"ask":2}])";
}

// A version-2 page on its last page, with a chosen header error type and whatever records are
// placed in the array.
std::string v2_page(const std::string& error_type, const std::string& response) {
  return R"({"header":{"error_type":")" + error_type + R"(","next_page":"null"},"response":[)" +
         response + "]}";
}

TEST(PageReading, EveryReaderQuotesAMegabyteFieldByItsFirstCodePoints) {
  using Reader = std::function<std::string(const std::string&)>;
  // Each reader is reduced to the text of its outcome, so one table compares them all.
  const Reader v3_chain = [](const std::string& p) {
    return outcome(testing::rows_of(v3::parse_chain, p));
  };
  const Reader v3_prices = [](const std::string& p) {
    return outcome(v3::parse_prices(p, v3::PricePage::Index));
  };
  const Reader v3_expirations = [](const std::string& p) {
    return outcome(v3::parse_expirations(p));
  };
  const Reader v2_quotes = [](const std::string& p) {
    return outcome(testing::rows_of(v2::parse_quotes, p));
  };
  const Reader v2_prices = [](const std::string& p) {
    return outcome(v2::parse_prices(p, v2::kIndexColumns));
  };
  const Reader v2_expirations = [](const std::string& p) {
    return outcome(v2::parse_expirations(p));
  };
  const std::string x = huge("x");
  const std::string e = huge("\u00e9");  // two bytes a code point: cut by code points
  // A valid version-2 tick, so in the quotes case the right is the only bad value.
  const std::string v2_tick = "[34200000,10,4,1.25,50,12,5,1.3,50,20240105]";
  const struct {
    const char* reader_name;
    // Held by reference: the reader lambdas above outlive the table.
    const Reader& reader;
    std::string page;
    std::string message;
  } cases[] = {
      {"v3 chain, flat timestamp", v3_chain, v3_flat("2024-01-19", "C", x),
       "bad timestamp " + quoted("x")},
      {"v3 chain, flat expiration", v3_chain, v3_flat(e, "C", "2024-01-05T09:30"),
       "bad expiration " + quoted("\u00e9")},
      {"v3 chain, flat right", v3_chain, v3_flat("2024-01-19", x, "2024-01-05T09:30"),
       "bad right " + quoted("x")},
      {"v3 chain, grouped contract", v3_chain,
       R"([{"contract":{"expiration":"2024-01-19","strike":470,"right":")" + x + R"("},"data":[{)" +
           kTimestamp + R"(,"bid":1,"ask":2}]}])",
       "bad right " + quoted("x")},
      {"v3 chain, grouped tick", v3_chain,
       R"([{"contract":{"expiration":"2024-01-19","strike":470,"right":"C"},"data":[{"timestamp":")" +
           e + R"(","bid":1,"ask":2}]}])",
       "bad timestamp " + quoted("\u00e9")},
      {"v3 prices", v3_prices, R"({"response":[{"timestamp":")" + x + R"(","price":470}]})",
       "bad timestamp " + quoted("x")},
      {"v3 expirations", v3_expirations, R"({"response":[{"expiration":")" + x + R"("}]})",
       "bad expiration " + quoted("x")},
      {"v2 quotes, right", v2_quotes,
       v2_page("null", R"({"contract":{"expiration":20240119,"strike":470000,"right":")" + x +
                           R"("},"ticks":[)" + v2_tick + "]}"),
       "bad right " + quoted("x")},
      {"v2 quotes, header", v2_quotes, v2_page(x, ""), "terminal reported " + quoted("x")},
      {"v2 prices, header", v2_prices, v2_page(e, ""), "terminal reported " + quoted("\u00e9")},
      // The compact JSON of the value, its opening quote counted.
      {"v2 expirations", v2_expirations, v2_page("null", "\"" + x + "\""),
       "bad expiration \"" + quoted("x", platform::unicode::kQuotedCodePoints - 1)},
  };
  // Each page spoils one field with a megabyte; the message must quote only its first code points,
  // counted as code points, not bytes.
  for (const auto& c : cases) {
    EXPECT_EQ(c.reader(c.page), c.message) << c.reader_name;
  }
}

}  // namespace
}  // namespace thetadata
