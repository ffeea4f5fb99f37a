/*
 * Checks that each of the four error kinds writes, with sorting, to the exact JSON text of the
 * command boundary and reads back from that text to an equal value.
 */
#include "thetadata/theta_error.h"

#include <gtest/gtest.h>

#include "platform/json/json.h"

namespace thetadata {
namespace {

using platform::json::from_text;
using platform::json::to_text;

std::string sorted(const ThetaError& e) { return to_text(e, {.sort_members = true}); }

TEST(ThetaError, WritesTheErrorObjectSortedAtEveryLevel) {
  const std::pair<ThetaError, const char*> cases[] = {
      {UnreachableError{"http://127.0.0.1:25503/v3/x", "Connection refused"},
       R"({"detail":{"cause":"Connection refused","url":"http://127.0.0.1:25503/v3/x"},)"
       R"("error":"unreachable"})"},
      {ApiError{472, "NO_DATA", "No data for the request"},
       R"({"detail":{"message":"No data for the request","name":"NO_DATA","status":472},)"
       R"("error":"api"})"},
      {ThetaError::parse("terminal reported NO_DATA"),
       R"({"detail":"terminal reported NO_DATA","error":"parse"})"},
      {ThetaError::request(""), R"({"detail":"","error":"request"})"},
  };
  for (const auto& [error, text] : cases) {
    EXPECT_EQ(sorted(error), text);
    // Reading the sorted text must restore the same kind and payload, including an empty request
    // text.
    EXPECT_EQ(from_text<ThetaError>(text).value(), error) << text;
  }
}

}  // namespace
}  // namespace thetadata
