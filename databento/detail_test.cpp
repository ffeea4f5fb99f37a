/*
 * Tests which bodies yield detail words in json_detail::read, when detail_of falls back to the
 * body, and that the 400 cut counts characters rather than bytes.
 */
#include "databento/detail.h"

#include <gtest/gtest.h>

namespace databento {
namespace {

TEST(JsonDetail, IsTheDetailTextOfAnObjectBody) {
  EXPECT_EQ(json_detail::read(R"({"detail":"No data found","case":"x"})"), "No data found");
  EXPECT_EQ(json_detail::read(R"( {"case":1, "detail":"a\nb"} )"), "a\nb");
  // Each body must give nothing: the detail is missing, null, not text, or duplicated; the message
  // is null, not text, or repeated; the body is not an object or has trailing text; or the body is
  // empty.
  const char* const without[] = {
      R"({"message":"No data"})",
      R"({"detail":null})",
      R"({"detail":{"text":"x"}})",
      R"({"detail":{"message":null,"case":"x"}})",
      R"({"detail":{"message":5}})",
      R"({"detail":{"message":"a","message":"b"}})",
      R"({"detail":["a"]})",
      R"({"detail":5})",
      R"({"detail":"a","detail":"b"})",
      R"(["No data"])",
      R"("No data")",
      "Bad Gateway",
      R"({"detail":"x"} trailing)",
      "",
  };
  for (const char* body : without) {
    EXPECT_EQ(json_detail::read(body), std::nullopt) << body;
  }
}

// The API's current refusals carry `detail` as an object whose `message` says it all.
TEST(JsonDetail, IsTheMessageOfAnObjectDetail) {
  // The nested payload message is ignored; only the message directly inside detail counts.
  EXPECT_EQ(json_detail::read(
                R"({"detail":{"case":"data_start_before_available_start",)"
                R"("message":"start was before the available start.","status_code":422,)"
                R"("docs":"https://databento.com/docs","payload":{"message":"not this one"}}})"),
            "start was before the available start.");
  // An empty message is still words, distinct from none.
  EXPECT_EQ(json_detail::read(R"({"detail":{"message":""}})"), "");
}

TEST(DetailOf, PrefersTheJsonDetailElseTheTrimmedBody) {
  EXPECT_EQ(detail_of(R"({"detail":"  Authentication failed. "})"), "  Authentication failed. ");
  EXPECT_EQ(detail_of("  Bad Gateway \r\n"), "Bad Gateway");
  // A detail that is neither text nor object falls back to the body, trimmed but otherwise intact.
  EXPECT_EQ(detail_of(R"( {"detail":5} )"), R"({"detail":5})");
  EXPECT_EQ(detail_of(R"({"detail":{"message":"No data found.","status_code":422}})"),
            "No data found.");
  // An object detail without a message falls back the same way.
  EXPECT_EQ(detail_of(R"( {"detail":{"case":"x"}} )"), R"({"detail":{"case":"x"}})");
  EXPECT_EQ(detail_of(""), "");
}

TEST(DetailOf, CutsToFourHundredCharactersNotBytes) {
  const std::string long_detail(500, 'x');
  // The cut applies after extraction, so the JSON wrapper does not count toward the 400.
  EXPECT_EQ(detail_of(R"({"detail":")" + long_detail + R"("})"), std::string(400, 'x'));
  EXPECT_EQ(detail_of(R"({"detail":{"message":")" + long_detail + R"("}})"),
            std::string(400, 'x'));

  std::string accented;
  for (int i = 0; i < 450; ++i) accented += "\xC3\xA9";  // é, two bytes each
  std::string cut;
  for (int i = 0; i < 400; ++i) cut += "\xC3\xA9";
  // A byte cut would keep 200 two-byte characters. A character cut keeps 400 of them, which is 800
  // bytes.
  EXPECT_EQ(detail_of(accented), cut);
  EXPECT_EQ(detail_of(R"({"detail":")" + accented + R"("})"), cut);
  // Exactly 400 characters is kept whole, so the limit is inclusive.
  EXPECT_EQ(detail_of(std::string(400, 'y')), std::string(400, 'y'));
}

}  // namespace
}  // namespace databento
