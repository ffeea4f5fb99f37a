// The source choice: its JSON form, and which chain source each choice builds.
#include "app/loading/source.h"

#include <gtest/gtest.h>

#include "app/loading/databento_source.h"
#include "app/loading/keyless_databento.h"
#include "app/loading/load_window.h"
#include "app/loading/theta_source.h"
#include "platform/json/json.h"
#include "testing/temp_dir.h"

namespace quandrel_lib {
namespace {

using thetadata::ApiVersion;

// The third case puts the tag after another member and adds an unknown one. The Databento case
// carries a version it has no field for. All of them still read.
TEST(SourceJson, TaggedByVendorOtherMembersIgnored) {
  const std::pair<const char*, Source> cases[] = {
      {R"({"vendor":"cache"})", source::Cache{}},
      {R"({"vendor":"theta","version":"v2"})", vendor::ThetaData{ApiVersion::V2}},
      {R"({"version":"v3","vendor":"theta","x":1})", vendor::ThetaData{ApiVersion::V3}},
      {R"({"vendor":"databento","version":"v3"})", vendor::Databento{}},
  };
  for (const auto& [text, choice] : cases) {
    auto read = platform::json::from_text<Source>(text);
    ASSERT_TRUE(read) << text << ": " << read.error().message();
    EXPECT_EQ(*read, choice) << text;
  }
  // Writing puts the tag first and the version after it, whatever order was read.
  EXPECT_EQ(platform::json::to_text(Source{vendor::ThetaData{ApiVersion::V2}}),
            R"({"vendor":"theta","version":"v2"})");
}

// The expected messages end with a line and column, so a change to the reader's wording or to
// where it stops fails these cases.
TEST(SourceJson, RefusalsNameTheVariantsOrTheVersion) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"vendor":"polygon"})",
       "unknown variant `polygon`, expected one of `cache`, `theta`, `databento` at line 1 "
       "column 19"},
      {R"({"vendor":"theta"})", "missing field `version` at line 1 column 18"},
      {R"({"vendor":"theta","version":"v4"})",
       "unknown variant `v4`, expected `v2` or `v3` at line 1 column 32"},
      {R"({})", "missing field `vendor` at line 1 column 2"},
  };
  for (const auto& [text, message] : cases) {
    auto read = platform::json::from_text<Source>(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error().message(), message) << text;
  }
}

// The settings path is made a directory, so any choice that consulted settings would fail to build
// its source.
class ChainSourceFor : public ::testing::Test {
 protected:
  // A settings file that is never read for these choices: a read would fail.
  void SetUp() override { std::filesystem::create_directory(settings_.path()); }

  testing_support::TempDir dir_;
  // dir_ is declared first, so the temporary folder exists before this path is built from it.
  settings::Settings settings_{dir_.path() / "data-settings.json"};
};

// The cache choice succeeds with an empty pointer: no source, rather than an error, means nothing
// is pulled.
TEST_F(ChainSourceFor, CacheBuildsNoSource) {
  auto built = chain_source_for(source::Cache{}, settings_);
  ASSERT_TRUE(built);
  EXPECT_EQ(*built, nullptr);
}

TEST_F(ChainSourceFor, ThetaDataAddressesTheTerminalPortOfItsVersion) {
  const std::tuple<ApiVersion, const char*, const char*> cases[] = {
      {ApiVersion::V2, "http://127.0.0.1:25510", R"({"vendor":"theta","version":"v2"})"},
      {ApiVersion::V3, "http://127.0.0.1:25503", R"({"vendor":"theta","version":"v3"})"},
  };
  for (const auto& [version, base_url, vendor] : cases) {
    auto built = chain_source_for(vendor::ThetaData{version}, settings_);
    ASSERT_TRUE(built);
    // The build returns a base pointer; the cast confirms a ThetaSource was built before its
    // client is inspected.
    const auto* theta = dynamic_cast<const ThetaSource*>(built->get());
    ASSERT_NE(theta, nullptr);
    EXPECT_EQ(theta->client().base_url(), base_url);
    EXPECT_EQ(theta->client().version(), version);
    EXPECT_EQ(platform::json::to_text((*built)->vendor()), vendor);
  }
}

// Start and end are fixed day numbers ten apart; only the interval and the DTE limit vary between
// the checks.
feed::ChainRequest request(std::uint16_t interval, std::uint32_t max_dte) {
  return {.option_root = "SPXW",
          .underlying = feed::underlying::Index{"SPX"},
          .start = 19800,
          .end = 19810,
          .interval_minutes = interval,
          .max_dte = max_dte,
          .session_start_minute = 570,
          .session_end_minute = 960,
          .rate = 0.05,
          .dividend_yield = 0.01};
}

TEST(VendorSources, PullTheirOwnSeriesAtTheirOwnPace) {
  const ThetaSource theta(ApiVersion::V3);
  // ThetaData pulls the request exactly as given. With 1-minute bars, max_dte 2 allows 8 days in
  // flight and max_dte 3 only 1, so the small-request cutoff lies between them.
  EXPECT_EQ(theta.cache_pull(request(15, 60)), request(15, 60));
  EXPECT_EQ(theta.days_in_flight(request(1, 2)), 8u);
  EXPECT_EQ(theta.days_in_flight(request(1, 3)), 1u);
  EXPECT_TRUE(theta.can_pull(100));

  const DatabentoSource databento("db-key");
  // Databento pulls the full surface of the request instead, and even a 1-minute, 0-DTE request
  // gets only one day in flight.
  EXPECT_EQ(databento.cache_pull(request(15, 60)), full_surface(request(15, 60)));
  EXPECT_EQ(databento.days_in_flight(request(1, 0)), 1u);
  EXPECT_TRUE(databento.can_pull(100));
  EXPECT_EQ(platform::json::to_text(databento.vendor()), R"({"vendor":"databento"})");
}

}  // namespace
}  // namespace quandrel_lib
