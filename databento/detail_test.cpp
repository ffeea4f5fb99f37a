#include "databento/detail.h"

#include <gtest/gtest.h>

namespace databento {
namespace {

TEST(JsonDetail, IsTheDetailTextOfAnObjectBody) {
  EXPECT_EQ(json_detail::read(R"({"detail":"No data found","case":"x"})"), "No data found");
  EXPECT_EQ(json_detail::read(R"( {"case":1, "detail":"a\nb"} )"), "a\nb");
  const char* const without[] = {
      R"({"message":"No data"})",
      R"({"detail":null})",
      R"({"detail":{"text":"x"}})",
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

TEST(DetailOf, PrefersTheJsonDetailElseTheTrimmedBody) {
  EXPECT_EQ(detail_of(R"({"detail":"  Authentication failed. "})"), "  Authentication failed. ");
  EXPECT_EQ(detail_of("  Bad Gateway \r\n"), "Bad Gateway");
  EXPECT_EQ(detail_of(R"( {"detail":5} )"), R"({"detail":5})");
  EXPECT_EQ(detail_of(""), "");
}

TEST(DetailOf, CutsToFourHundredCharactersNotBytes) {
  const std::string long_detail(500, 'x');
  EXPECT_EQ(detail_of(R"({"detail":")" + long_detail + R"("})"), std::string(400, 'x'));

  std::string accented;
  for (int i = 0; i < 450; ++i) accented += "\xC3\xA9";  // é, two bytes each
  std::string cut;
  for (int i = 0; i < 400; ++i) cut += "\xC3\xA9";
  EXPECT_EQ(detail_of(accented), cut);
  EXPECT_EQ(detail_of(R"({"detail":")" + accented + R"("})"), cut);
  EXPECT_EQ(detail_of(std::string(400, 'y')), std::string(400, 'y'));
}

}  // namespace
}  // namespace databento
