/*
 * Checks the wire form of AppError by rendering to_wire's value as compact text. Kinds without
 * payload carry only "error", and record payloads become objects whose members sort by name. Text
 * payloads pass through unchanged, and subsystem errors nest their own tagged objects inside
 * "detail". The last test checks that a subsystem error converts into AppError unchanged and that
 * as<> finds only the kind it names.
 */
#include "app/app_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/json.h"

namespace quandrel_lib {
namespace {

// Renders to compact JSON text, so each expectation compares exact bytes, member order included.
std::string wire_text(const AppError& e) { return platform::json::to_text(to_wire(e)); }

// For these three kinds the "detail" member is absent altogether, not written as null.
TEST(AppErrorWire, KindsWithoutPayloadHaveNoDetail) {
  EXPECT_EQ(wire_text(app_error::NoChain{}), R"({"error":"no_chain"})");
  EXPECT_EQ(wire_text(app_error::NoSource{}), R"({"error":"no_source"})");
  EXPECT_EQ(wire_text(app_error::Cancelled{}), R"({"error":"cancelled"})");
}

TEST(AppErrorWire, TheLoadsRecordsTravelAsObjectsSortedByName) {
  // NoQuotes declares option_root, start, end, yet the text has end first: the order comes from
  // the Value's byte-sorted members, not from the declaration.
  EXPECT_EQ(wire_text(app_error::NoQuotes{"SPXQ", 19786, 19787}),
            R"({"detail":{"end":19787,"option_root":"SPXQ","start":19786},"error":"no_quotes"})");
  // Both byte counts exceed 2^32 (4294967296), so the uint64 fields must reach the text as whole
  // numbers without narrowing.
  EXPECT_EQ(wire_text(app_error::Memory{9'000'000'000, 14'000'000'000}),
            R"({"detail":{"available_bytes":9000000000,"needed_bytes":14000000000},)"
            R"("error":"memory"})");
}

TEST(AppErrorWire, TextPayloadsTravelExactlyAsRaised) {
  // Text payloads keep leading and trailing spaces, stay an empty string rather than vanishing,
  // and keep their quote and backslash escaped exactly once.
  const std::pair<AppError, const char*> cases[] = {
      {app_error::Request{"end date precedes start date"},
       R"({"detail":"end date precedes start date","error":"request"})"},
      {app_error::UnderlyingMismatch{"strategy underlying QQQ does not match chain SPX"},
       R"({"detail":"strategy underlying QQQ does not match chain SPX",)"
       R"("error":"underlying_mismatch"})"},
      {app_error::Save{" Disk full. "}, R"({"detail":" Disk full. ","error":"save"})"},
      {app_error::Internal{""}, R"({"detail":"","error":"internal"})"},
      {app_error::Request{"quote \" and \\ kept"},
       R"({"detail":"quote \" and \\ kept","error":"request"})"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(wire_text(error), text);
}

TEST(AppErrorWire, SubsystemErrorsNestSortedAtEveryLevel) {
  // Every level sorts its members: "cause" precedes "url", "detail" precedes "error" and "message"
  // precedes "name". HTTP statuses stay numbers, and the sweep case nests four objects (sweep,
  // backtest, bad_time, then the text).
  const std::pair<AppError, const char*> cases[] = {
      {thetadata::ApiError{429, "TOO_MANY_REQUESTS", ""},
       R"({"detail":{"detail":{"message":"","name":"TOO_MANY_REQUESTS","status":429},)"
       R"("error":"api"},"error":"theta"})"},
      {thetadata::UnreachableError{"http://127.0.0.1:25503/v3/list", "connection refused"},
       R"({"detail":{"detail":{"cause":"connection refused",)"
       R"("url":"http://127.0.0.1:25503/v3/list"},"error":"unreachable"},"error":"theta"})"},
      {thetadata::ThetaError::parse(""),
       R"({"detail":{"detail":"","error":"parse"},"error":"theta"})"},
      {thetadata::ThetaError::request("session ends before it starts"),
       R"({"detail":{"detail":"session ends before it starts","error":"request"},)"
       R"("error":"theta"})"},
      {databento::ApiError{422, "dataset is not available"},
       R"({"detail":{"detail":{"detail":"dataset is not available","status":422},)"
       R"("error":"api"},"error":"databento"})"},
      {databento::UnreachableError{"https://hist.databento.com/v0/timeseries.get_range", "timeout"},
       R"({"detail":{"detail":{"cause":"timeout",)"
       R"("url":"https://hist.databento.com/v0/timeseries.get_range"},"error":"unreachable"},)"
       R"("error":"databento"})"},
      {databento::ParseError{""},
       R"({"detail":{"detail":"","error":"parse"},"error":"databento"})"},
      {engine::sim::BacktestError(engine::sim::BadTime{"9:3O"}),
       R"({"detail":{"detail":"9:3O","error":"bad_time"},"error":"backtest"})"},
      {engine::sim::BacktestError(engine::sim::NoData{}),
       R"({"detail":{"error":"no_data"},"error":"backtest"})"},
      {engine::sweep::SweepError(engine::sweep::Backtest{engine::sim::BadTime{"25:00"}}),
       R"({"detail":{"detail":{"detail":"25:00","error":"bad_time"},"error":"backtest"},)"
       R"("error":"sweep"})"},
      {engine::sweep::SweepError(engine::sweep::TooManyCombinations{10001}),
       R"({"detail":{"detail":10001,"error":"too_many_combinations"},"error":"sweep"})"},
      {library::MalformedError{"missing field `legs` at line 1 column 2"},
       R"({"detail":{"detail":"missing field `legs` at line 1 column 2","error":"malformed"},)"
       R"("error":"library"})"},
      {settings::MalformedError{"EOF while parsing a value at line 1 column 0"},
       R"({"detail":{"detail":"EOF while parsing a value at line 1 column 0",)"
       R"("error":"malformed"},"error":"settings"})"},
      {settings::IoError{"Permission denied"},
       R"({"detail":{"detail":"Permission denied","error":"io"},"error":"settings"})"},
      {store::IoError{"/cache/chains/SPXW/1m/20240102.parquet", "Permission denied (os error 13)"},
       R"x({"detail":{"detail":{"cause":"Permission denied (os error 13)",)x"
       R"("path":"/cache/chains/SPXW/1m/20240102.parquet"},"error":"io"},"error":"store"})"},
      {store::FormatError{"p", "c"},
       R"({"detail":{"detail":{"cause":"c","path":"p"},"error":"format"},"error":"store"})"},
      {store::KeyError{"bad root"},
       R"({"detail":{"detail":"bad root","error":"key"},"error":"store"})"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(wire_text(error), text);
}

TEST(AppError, SubsystemErrorsConvertUnchanged) {
  // A ThetaError converts implicitly and stays equal to the original, while as<> of another kind
  // answers nullptr rather than throwing.
  const thetadata::ThetaError theta = thetadata::ApiError{571, "SERVER_STARTING", "wait"};
  const AppError e = theta;
  ASSERT_NE(e.as<thetadata::ThetaError>(), nullptr);
  EXPECT_EQ(*e.as<thetadata::ThetaError>(), theta);
  EXPECT_EQ(e.as<store::StoreError>(), nullptr);

  // A store error built by its factory equals one built from its fields and wrapped the same way.
  const AppError s = store::StoreError::format("/x.parquet", "not a day file");
  EXPECT_EQ(s, AppError(store::StoreError(store::FormatError{"/x.parquet", "not a day file"})));
}

}  // namespace
}  // namespace quandrel_lib
