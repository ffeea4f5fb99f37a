// Test support for the thetadata tests: rows as comparable values, and the text of a
// "parse" failure.
#pragma once

#include <expected>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "feed/quote_row.h"
#include "platform/json/json.h"
#include "thetadata/theta_error.h"

namespace thetadata {

// Errors in test failures as their JSON form.
inline void PrintTo(const ThetaError& e, std::ostream* os) {
  *os << platform::json::to_text(e, {.sort_members = true});
}

namespace testing {

using Row = std::tuple<engine::market::Timestamp, double, double, double, engine::market::DayNumber,
                       engine::types::OptionType>;

inline std::vector<Row> as_tuples(const std::vector<feed::QuoteRow>& rows) {
  std::vector<Row> out;
  for (const auto& r : rows) out.emplace_back(r.time, r.strike, r.bid, r.ask, r.expiry, r.right);
  return out;
}

// The rows a page reader appends to an empty list, or its failure.
template <class Parse>
std::expected<std::vector<feed::QuoteRow>, ThetaError> rows_of(Parse parse, std::string_view page) {
  std::vector<feed::QuoteRow> rows;
  if (auto read = parse(page, rows); !read) return std::unexpected(std::move(read.error()));
  return rows;
}

// "<read N>" for a result of N items, the text of a "parse" failure, or a marker for any
// other kind.
template <class T>
std::string outcome(const std::expected<std::vector<T>, ThetaError>& result) {
  if (result) return "<read " + std::to_string(result->size()) + ">";
  if (const auto* parse = result.error().template as<ParseError>()) return parse->text;
  return "<not a parse error>";
}

}  // namespace testing
}  // namespace thetadata
