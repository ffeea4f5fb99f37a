/*
 * Checks the quick quote reader against the general reader, parse_line. quick_record runs
 * read_quote_quickly on a fresh Record and gives nullopt when it refuses. Reading keeps only the
 * header, id, seconds and market, so records from the two readers compare by value.
 * expect_agreement requires that any line taken quickly is also taken by parse_line and read the
 * same way. The tests cover the vendor's shapes, lines that must be refused, and every one-byte
 * edit of the vendor lines.
 */
#include "databento/dbn/quick_quote.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "databento/parse_line.h"
#include "testing/fake_databento_lines.h"

namespace databento::dbn {
namespace {

using testing_support::fake_databento::bidless_quote_line;
using testing_support::fake_databento::empty_quote_line;
using testing_support::fake_databento::event_timed_quote_line;
using testing_support::fake_databento::PriceForm;
using testing_support::fake_databento::quote_line;

// The same constant goes into each built line and is expected back as the reading's seconds.
constexpr std::int64_t k20240308At143100 = 1709908260;

// A fresh local gives the default-constructed record that read_quote_quickly requires; on refusal
// that record is of no use, so it is dropped.
std::optional<Record> quick_record(std::string_view line) {
  Record record;
  if (!read_quote_quickly(line, record)) return std::nullopt;
  return record;
}

// What a fetch reads out of a record.
struct Reading {
  bool has_header;
  std::uint32_t instrument_id;
  std::optional<std::int64_t> seconds;
  std::optional<BidAsk> market;

  static Reading of(const Record& r) {
    return Reading{.has_header = r.hd.has_value(),
                   .instrument_id = r.hd ? r.hd->instrument_id : 0,
                   .seconds = r.utc_seconds(),
                   .market = r.market()};
  }
  friend bool operator==(const Reading&, const Reading&) = default;
};

// The quick reading, when it answers, must be what the general reader makes of the line.
void expect_agreement(const std::string& line) {
  const std::optional<Record> quick = quick_record(line);
  // Refusing is always allowed, so a refused line has nothing to check; only a taken line must
  // match.
  if (!quick) return;
  const auto general = parse_line(line);
  ASSERT_TRUE(general.has_value()) << "taken quickly but refused in general: " << line;
  EXPECT_EQ(Reading::of(*quick), Reading::of(*general)) << line;
}

std::vector<std::string> vendor_lines() {
  // These lines cover a null ts_event, the largest int64 as a quoted bid, a negative ask, blanks
  // around tokens, members in another order, an unknown string member, and an empty object.
  return {
      quote_line(1234567, k20240308At143100, 12.5, 12.75),
      event_timed_quote_line(4294967295u, k20240308At143100, 0, 0.05),
      bidless_quote_line(7, k20240308At143100, 0.05),
      empty_quote_line(7, k20240308At143100),
      R"({"ts_recv":1709908260000000000,"hd":{"instrument_id":7,"ts_event":null},)"
      R"("levels":[{"bid_px":"9223372036854775807","ask_px":-5}]})",
      "\t{ \"hd\" : null , \"levels\" : [ ] , \"x\" : [ ] }\r",
      R"({"levels":[],"hd":{"instrument_id":7},"s":"N"})",
      "{}",
  };
}

TEST(ReadQuoteQuickly, TakesTheVendorsQuoteShapes) {
  for (const std::string& line : vendor_lines()) {
    const std::optional<Record> quick = quick_record(line);
    // Only the sixth line has an array under "x", which skip_scalar cannot read, so it must be
    // refused.
    if (line.find(R"("x")") != std::string::npos) {
      EXPECT_FALSE(quick) << "a nested value of another member is left: " << line;
      continue;
    }
    ASSERT_TRUE(quick) << line;
    expect_agreement(line);
  }
  const Reading first = Reading::of(*quick_record(vendor_lines()[0]));
  EXPECT_EQ(first, (Reading{true, 1234567, k20240308At143100, BidAsk{12.5, 12.75}}));
  // An empty bid side beside an ask is the bid 0; with the ask empty too, no quote.
  EXPECT_EQ(Reading::of(*quick_record(vendor_lines()[2])).market, (BidAsk{0, 0.05}));
  EXPECT_EQ(Reading::of(*quick_record(vendor_lines()[3])).market, std::nullopt);
  // Under pretty_px the prices are decimal text, left to the general reader.
  const std::string pretty = bidless_quote_line(7, k20240308At143100, 0.05, PriceForm::Pretty);
  EXPECT_FALSE(quick_record(pretty)) << pretty;
  const auto general = parse_line(pretty);
  ASSERT_TRUE(general) << pretty;
  EXPECT_EQ(general->market(), (BidAsk{0, 0.05}));
}

TEST(ReadQuoteQuickly, LeavesWhatItDoesNotTakeToTheGeneralReader) {
  // Each line breaks one rule of the quick shape, such as a repeated member, an escape, a
  // non-ASCII byte, a trailing comma, trailing text, an id that is missing, out of range, signed,
  // fractional or quoted, a second level, a sign or too many digits in a price, or a top-level
  // array.
  const char* left[] = {
      R"({"hd":{"instrument_id":1},"hd":{"instrument_id":2}})",
      R"({"hd":{"instrument_id":1,"instrument_id":2}})",
      R"({"ts_recv":"1","ts_recv":"2"})",
      R"({"levels":[{"bid_px":"1","bid_px":"2"}]})",
      R"({"h\u0064":{"instrument_id":1}})",
      R"({"hd":{"instrument_id":1},"note":"caf\u00e9"})",
      "{\"hd\":{\"instrument_id\":1},\"note\":\"caf\xC3\xA9\"}",
      R"({"hd":{"instrument_id":1},})",
      R"({"hd":{"instrument_id":1}} x)",
      R"({"hd":{}})",
      R"({"hd":{"instrument_id":4294967296}})",
      R"({"hd":{"instrument_id":-1}})",
      R"({"hd":{"instrument_id":1.0}})",
      R"({"hd":{"instrument_id":"1"}})",
      R"({"levels":[{"bid_px":"1","ask_px":"2"},{"bid_px":"3","ask_px":"4"}]})",
      R"({"levels":[["1","2"]]})",
      R"({"levels":null})",
      R"({"levels":[{"bid_px":"4500.25","ask_px":"4500.5"}]})",
      R"({"levels":[{"bid_px":4500.25,"ask_px":1e3}]})",
      R"({"levels":[{"bid_px":"+1","ask_px":"-1"}]})",
      R"({"levels":[{"bid_px":"99999999999999999999","ask_px":"1"}]})",
      R"({"ts_recv":"2024-03-08T14:31:00Z"})",
      R"({"ts_recv":" 1"})",
      R"({"raw_symbol":"SPXW  240308C04500000"})",
      R"({"ts_recv":01})",
      R"([{"hd":{"instrument_id":1}}])",
  };
  for (const char* line : left) {
    EXPECT_FALSE(quick_record(line)) << line;
  }
}

// Every line one edit away from a vendor line: the quick reader either leaves it or reads
// it as the general reader does.
TEST(ReadQuoteQuickly, AgreesWithTheGeneralReaderOnEveryLineOneEditAway) {
  // "0-9" here is the three bytes '0', '-' and '9', not a range; \x01 is a control byte and \xC3
  // starts a non-ASCII sequence.
  const std::string bytes = "\"{}[],:0-9.eE+\\ ntx\x01\xC3";
  std::size_t taken = 0;
  for (const std::string& base : vendor_lines()) {
    for (std::size_t at = 0; at <= base.size(); ++at) {
      std::vector<std::string> edits;
      // At the end position there is no byte to delete or replace, so only appending insertions
      // are made.
      if (at < base.size()) edits.push_back(std::string(base).erase(at, 1));
      for (const char b : bytes) {
        edits.push_back(std::string(base).insert(at, 1, b));
        if (at < base.size()) edits.push_back(std::string(base).replace(at, 1, 1, b));
      }
      for (const std::string& line : edits) {
        expect_agreement(line);
        taken += quick_record(line).has_value();
        // This stops at the first disagreement so that one fault does not report thousands of
        // lines.
        if (HasFailure()) return;
      }
    }
  }
  // This fails if almost every edit is refused, since agreement would then be checked on almost
  // nothing.
  EXPECT_GT(taken, 1000u);  // the edits reach the quick reader's own paths too
}

}  // namespace
}  // namespace databento::dbn
