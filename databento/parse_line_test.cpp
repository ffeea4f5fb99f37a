#include "databento/parse_line.h"

#include <gtest/gtest.h>

#include "databento/osi.h"

namespace databento {
namespace {

using dbn::BidAsk;
using dbn::Record;
using dbn::Scalar;

constexpr std::int64_t k20240308At143100 = 1709908260;  // 2024-03-08 14:31:00 UTC

Record parsed(std::string_view line) {
  auto record = parse_line(line);
  EXPECT_TRUE(record.has_value()) << line;
  return record ? std::move(*record) : Record{};
}

std::string parse_message(std::string_view line) {
  auto record = parse_line(line);
  if (record) return "<read>";
  const auto* parse = std::get_if<ParseError>(&record.error());
  return parse ? parse->message : "<another kind>";
}

TEST(ParseLine, ReadsADefinitionRecord) {
  const Record record = parsed(
      R"({"ts_recv":"1709908260123456789","hd":{"ts_event":"1709908260000000000","rtype":19,)"
      R"("publisher_id":30,"instrument_id":1234567},"raw_symbol":"SPXW  240308C04500000",)"
      R"("security_update_action":"A","instrument_class":"C","strike_price":"4500000000000",)"
      R"("expiration":"1709931600000000000","high_limit_price":"9223372036854775807",)"
      R"("underlying":"SPX","leg_count":0,"user_defined_instrument":"N"})");
  ASSERT_TRUE(record.hd);
  EXPECT_EQ(record.hd->instrument_id, 1234567u);
  EXPECT_EQ(record.raw_symbol, "SPXW  240308C04500000");
  EXPECT_EQ(record.utc_seconds(), k20240308At143100);
  EXPECT_EQ(record.market(), std::nullopt);
  const std::optional<osi::Contract> contract = osi::parse(*record.raw_symbol);
  ASSERT_TRUE(contract);
  EXPECT_EQ(contract->root, "SPXW");
  EXPECT_EQ(contract->strike, 4500.0);
}

TEST(ParseLine, ReadsAQuoteBarRecord) {
  const Record record = parsed(
      R"({"ts_recv":"1709908260000000000","hd":{"ts_event":"1709908259000000000","rtype":194,)"
      R"("publisher_id":30,"instrument_id":1234567},"price":"9223372036854775807","size":0,)"
      R"("side":"N","flags":0,"levels":[{"bid_px":"12500000000","ask_px":"12800000000",)"
      R"("bid_sz":10,"ask_sz":12,"bid_pb":30,"ask_pb":30},{"bid_px":1,"ask_px":2}]})");
  EXPECT_EQ(record.hd->instrument_id, 1234567u);
  EXPECT_EQ(record.raw_symbol, std::nullopt);
  EXPECT_EQ(record.utc_seconds(), k20240308At143100);
  EXPECT_EQ(record.market(), (BidAsk{.bid = 12.5, .ask = 12.8}));
}

TEST(ParseLine, KeepsWhatAQuoteLineLeavesOutAbsent) {
  // An undefined price, a null bid, no symbol, no ts_recv: read as absent (an absent bid
  // beside an ask is the bid 0), and left for the caller to skip.
  const Record undefined =
      parsed(R"({"hd":{"ts_event":1709908260000000000,"instrument_id":7},)"
             R"("levels":[{"bid_px":"9223372036854775807","ask_px":"12800000000"}]})");
  EXPECT_EQ(undefined.ts_recv, std::nullopt);
  EXPECT_EQ(undefined.utc_seconds(), k20240308At143100);
  EXPECT_EQ(undefined.market(), (BidAsk{.bid = 0, .ask = 12.8}));

  const Record null_bid =
      parsed(R"({"hd":{"instrument_id":7,"ts_event":null},"ts_recv":null,"raw_symbol":null,)"
             R"("levels":[{"bid_px":null,"ask_px":128e8}]})");
  ASSERT_TRUE(null_bid.first_level);
  EXPECT_EQ(null_bid.first_level->bid_px, std::nullopt);
  EXPECT_EQ(null_bid.market(), std::nullopt);  // a float is dollars: 1.28e10 is no price
  EXPECT_EQ(null_bid.utc_seconds(), std::nullopt);

  const Record no_levels = parsed(R"({"hd":{"instrument_id":7},"levels":[]})");
  EXPECT_EQ(no_levels.first_level, std::nullopt);
}

TEST(ParseLine, BlankLinesAreEmptyRecords) {
  for (const char* line : {"", "   ", "\r\n", " \t \r"}) {
    const Record record = parsed(line);
    EXPECT_FALSE(record.hd || record.raw_symbol || record.ts_recv || record.first_level);
  }
  EXPECT_EQ(parsed("  {}\r\n").hd, std::nullopt);
}

// A scalar as "i64 5", "f64 1.5", "text x" or "absent".
std::string show(const std::optional<Scalar>& scalar) {
  if (!scalar) return "absent";
  if (const auto* integer = std::get_if<std::int64_t>(&*scalar)) {
    return "i64 " + std::to_string(*integer);
  }
  if (const auto* real = std::get_if<double>(&*scalar)) return "f64 " + std::to_string(*real);
  return "text " + std::get<std::string>(*scalar);
}

TEST(ParseLine, ReadsScalarsAsIntegerThenFloatThenText) {
  const std::pair<const char*, const char*> cases[] = {
      {"-5", "i64 -5"},
      {"9223372036854775807", "i64 9223372036854775807"},
      {"9223372036854775808", "f64 9223372036854775808.000000"},
      {"1.5", "f64 1.500000"},
      {"1e3", "f64 1000.000000"},
      {R"("4500.25")", "text 4500.25"},
      {R"("")", "text "},
      {"null", "absent"},
  };
  for (const auto& [json, scalar] : cases) {
    const std::string line = std::string(R"({"ts_recv":)") + json + "}";
    EXPECT_EQ(show(parsed(line).ts_recv), scalar) << line;
  }
}

TEST(ParseLine, RefusesWhatIsNotOneRecordObject) {
  const std::pair<const char*, const char*> cases[] = {
      {"not json", "expected ident at line 1 column 2"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"ts_recv":1} {"ts_recv":2})", "trailing characters at line 1 column 15"},
      {R"(["x"])", "invalid type: sequence, expected struct Record at line 1 column 1"},
      {R"("x")", "invalid type: string \"x\", expected struct Record at line 1 column 3"},
      {R"({"ts_recv":1,"ts_recv":2})", "duplicate field `ts_recv` at line 1 column 23"},
      {R"({"hd":{"ts_event":"1"}})", "missing field `instrument_id` at line 1 column 22"},
      {R"({"hd":{"instrument_id":-1}})",
       "invalid value: integer `-1`, expected u32 at line 1 column 25"},
      {R"({"hd":{"instrument_id":4294967296}})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 33"},
      {R"({"hd":{"instrument_id":"7"}})",
       "invalid type: string \"7\", expected u32 at line 1 column 26"},
      {R"({"ts_recv":true})",
       "data did not match any variant of untagged enum Scalar at line 1 column 15"},
      {R"({"ts_recv":{"n":1}})",
       "data did not match any variant of untagged enum Scalar at line 1 column 18"},
      {R"({"levels":[{"bid_px":[1]}]})",
       "data did not match any variant of untagged enum Scalar at line 1 column 24"},
      {R"({"ts_recv":1e400})", "number out of range at line 1 column 16"},
      {R"({"levels":null})", "invalid type: null, expected a sequence at line 1 column 14"},
      {R"({"levels":[{"bid_px":1},{"bid_px":1,"bid_px":2}]})",
       "duplicate field `bid_px` at line 1 column 45"},
      {R"({"raw_symbol":5})", "invalid type: integer `5`, expected a string at line 1 column 15"},
      {R"({"hd":{"instrument_id":7})", "EOF while parsing an object at line 1 column 25"},
  };
  for (const auto& [line, message] : cases) {
    EXPECT_EQ(parse_message(line), message) << line;
  }
}

}  // namespace
}  // namespace databento
