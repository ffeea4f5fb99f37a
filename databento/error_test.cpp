/*
 * Checks the JSON form of each DatabentoError kind in both directions. Writing with sorted members
 * gives the exact text, and reading that text gives back an equal error.
 */
#include "databento/error.h"

#include <gtest/gtest.h>

#include "platform/json/json.h"

namespace databento {
namespace {

using platform::json::from_text;
using platform::json::to_text;

TEST(DatabentoError, JsonFormIsKindAndDetailInAlphabeticalOrder) {
  const std::pair<DatabentoError, const char*> cases[] = {
      {UnreachableError{.url = "https://hist.example/v0/timeseries.get_range",
                        .cause = "connection refused"},
       R"({"detail":{"cause":"connection refused","url":"https://hist.example/v0/timeseries.get_range"},"error":"unreachable"})"},
      {ApiError{.status = 422, .detail = "Bad \"range\""},
       R"({"detail":{"detail":"Bad \"range\"","status":422},"error":"api"})"},
      {ParseError{.message = "expected value at line 1 column 1"},
       R"({"detail":"expected value at line 1 column 1","error":"parse"})"},
      {RequestError{.message = "end date precedes start date"},
       R"({"detail":"end date precedes start date","error":"request"})"},
  };
  for (const auto& [error, text] : cases) {
    EXPECT_EQ(to_text(error, {.sort_members = true}), text);
    EXPECT_EQ(from_text<DatabentoError>(text).value(), error) << text;
  }
  // Without sort_members, members come out in declaration order. The tag comes before the detail,
  // and inside ApiError status comes before detail.
  EXPECT_EQ(to_text(DatabentoError{ApiError{.status = 503, .detail = "busy"}}),
            R"({"error":"api","detail":{"status":503,"detail":"busy"}})");
}

}  // namespace
}  // namespace databento
