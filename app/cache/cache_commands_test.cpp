// The cache commands through the handler, over a real cache in a temporary folder.
#include "app/cache/cache_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/commands/handler.h"
#include "platform/json/json.h"
#include "store/store.h"
#include "testing/ipc_test_host.h"
#include "testing/temp_dir.h"

namespace quandrel_lib {
namespace {

using engine::market::DayNumber;
using testing_support::IpcAnswer;

// A refusal whose error is plain text arrives as that text encoded as a JSON string.
IpcAnswer refused(const std::string& text) { return {false, platform::json::to_text(text)}; }

class CacheCommands : public ::testing::Test {
 protected:
  // Passes through the test host to the real Handler over state_; the arguments default to an
  // empty object.
  IpcAnswer call(const std::string& command, const std::string& arguments = "{}") {
    return host_.call(command, arguments);
  }

  // Stores `days` days from 19800 of one bar at 15:59, two quotes each, under `key` (an
  // empty day when `bars` is false).
  void seed(const store::SeriesKey& key, int days, bool bars = true) {
    const store::Store store(dir_.path());
    auto series = key.dir(dir_.path());
    ASSERT_TRUE(series);
    std::filesystem::create_directories(*series);
    std::vector<engine::market::Snapshot> snapshots;
    if (bars) {
      for (int d = 0; d < days; ++d) {
        engine::market::Snapshot bar{.quotes = {}, .time = {19800 + d, 959}, .spot = 5000};
        bar.quotes.push_back({.strike = 5000, .bid = 1, .ask = 1.5, .expiry = 19800 + d});
        bar.quotes.push_back({.strike = 5010, .bid = 0.5, .ask = 1, .expiry = 19800 + d});
        snapshots.push_back(std::move(bar));
      }
    }
    // Writes the days 19800 through 19800+days-1 with underlying SPX, for example 19800 to 19802
    // when days is 3. With bars false the snapshot list is empty, so the days exist yet hold
    // nothing.
    auto written = store.write_range(key, "SPX", 19800, 19800 + days - 1, {19800 + days, 570, 960},
                                     19800 + days, snapshots);
    ASSERT_TRUE(written) << platform::json::to_text(to_wire(written.error()));
  }

  // The store's own usage, rendered as the command renders it, so answers can be compared byte for
  // byte.
  std::string usage_json() const {
    auto usage = store::Store(dir_.path()).usage();
    EXPECT_TRUE(usage);
    return platform::json::to_text(*usage);
  }

  // Interval folders are named like "5m" under chains/<root>.
  std::filesystem::path series(const char* root, const char* interval) const {
    return dir_.path() / "chains" / root / interval;
  }

  // Members initialise in declaration order: dir_ before state_, which is rooted at it, and
  // handler_ before host_, which calls it.
  testing_support::TempDir dir_;
  AppState state_{dir_.path()};
  testing_support::ScriptedSaveDialog dialog_;
  Handler handler_{state_, dialog_};
  testing_support::TestHost host_{[this](platform::ipc::Request& r) { return handler_.handle(r); }};
};

// Clearing a series never cached answers the empty usage, and neither command creates the chains
// folder.
TEST_F(CacheCommands, AnEmptyCacheIsAnEmptyList) {
  EXPECT_EQ(call("cache_usage"), (IpcAnswer{true, "[]"}));
  EXPECT_EQ(call("clear_cached_series", R"({"key":{"option_root":"SPXW","interval_minutes":1}})"),
            (IpcAnswer{true, "[]"}));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "chains"));
}

// The byte counts vary, so only prefixes are compared. NDX sorts before SPXW, and its day without
// bars counts as a day but not a trading day, with null first and last.
TEST_F(CacheCommands, UsageListsEverySeriesAndADayWithoutBarsHasNullBounds) {
  seed({"SPXW", 1}, 3);
  seed({"SPXW", 5}, 2);
  seed({"NDX", 1}, 1, false);
  const IpcAnswer usage = call("cache_usage");
  EXPECT_EQ(usage, (IpcAnswer{true, usage_json()}));
  EXPECT_TRUE(usage.json.starts_with(
      R"([{"key":{"option_root":"NDX","interval_minutes":1},"underlying":"SPX","days":1,)"
      R"("trading_days":0,"bars":0,"quotes":0,"first":null,"last":null,"bytes":)"))
      << usage.json;
  // Two days of one bar with two quotes each give bars 2, quotes 4 and first and last 19800 and
  // 19801.
  EXPECT_NE(usage.json.find(R"({"key":{"option_root":"SPXW","interval_minutes":5},)"
                            R"("underlying":"SPX","days":2,"trading_days":2,"bars":2,"quotes":4,)"
                            R"("first":19800,"last":19801,"bytes":)"),
            std::string::npos)
      << usage.json;
}

TEST_F(CacheCommands, ClearingASeriesLeavesItsRootAndItsOtherIntervals) {
  seed({"SPXW", 1}, 3);
  seed({"SPXW", 5}, 2);
  const IpcAnswer cleared =
      call("clear_cached_series", R"({"key":{"option_root":"SPXW","interval_minutes":5}})");
  EXPECT_EQ(cleared, (IpcAnswer{true, usage_json()}));
  EXPECT_EQ(cleared.json.find("\"interval_minutes\":5"), std::string::npos) << cleared.json;
  EXPECT_NE(cleared.json.find("\"interval_minutes\":1"), std::string::npos) << cleared.json;
  EXPECT_FALSE(std::filesystem::exists(series("SPXW", "5m")));
  EXPECT_TRUE(std::filesystem::exists(series("SPXW", "1m")));

  // The array form names the same series; the root's folder stays even when empty.
  EXPECT_EQ(call("clear_cached_series", R"({"key":["SPXW",1]})"), (IpcAnswer{true, "[]"}));
  EXPECT_FALSE(std::filesystem::exists(series("SPXW", "1m")));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "chains" / "SPXW"));
}

TEST_F(CacheCommands, ARootThatIsNoOptionRootTouchesNothing) {
  seed({"SPXW", 1}, 1);
  const std::string before = usage_json();
  // The roots are lowercase, empty, seventeen characters, one with a space, a path escape, a
  // dot-dot and a non-ASCII letter. The key error's text embeds each root as a JSON string.
  for (const char* root :
       {"spxw", "", "SPXWSPXWSPXWSPXWS", "SP XW", "SPXW/../NDX", "..", "\xC3\x85"}) {
    const std::string key = platform::json::to_text(std::string(root));
    EXPECT_EQ(call("clear_cached_series",
                   "{\"key\":{\"option_root\":" + key + ",\"interval_minutes\":1}}"),
              (IpcAnswer{false, R"({"detail":{"detail":)" +
                                    platform::json::to_text(key + " is not an option root") +
                                    R"(,"error":"key"},"error":"store"})"}))
        << root;
  }
  // Byte-identical usage and the surviving folder show that nothing on disk was touched.
  EXPECT_EQ(usage_json(), before);
  EXPECT_TRUE(std::filesystem::exists(series("SPXW", "1m")));
}

// Arguments that do not parse as a SeriesKey are refused before the command runs. The refusal is
// plain text naming the argument, the command, the parser's reason and its position, not an
// AppError object.
TEST_F(CacheCommands, AnUnreadableKeyIsRefusedInPlainText) {
  const std::string prefix = "invalid args `key` for command `clear_cached_series`: ";
  // 65536 is one past the u16 range; the array form needs exactly two elements.
  const struct {
    std::string arguments;
    std::string reason;
  } cases[] = {
      {R"({"key":{}})", "missing field `option_root` at line 1 column 9"},
      {R"({"key":{"option_root":"SPXW"}})", "missing field `interval_minutes` at line 1 column 29"},
      {R"({"key":{"option_root":"SPXW","option_root":"SPX","interval_minutes":1}})",
       "duplicate field `option_root` at line 1 column 43"},
      {R"({"key":{"option_root":"SPXW","interval_minutes":65536}})",
       "invalid value: integer `65536`, expected u16 at line 1 column 53"},
      {R"({"key":{"option_root":"SPXW","interval_minutes":1.5}})",
       "invalid type: floating point `1.5`, expected u16 at line 1 column 51"},
      {R"({"key":"SPXW"})",
       "invalid type: string \"SPXW\", expected struct SeriesKey at line 1 "
       "column 13"},
      {R"({"key":["SPXW"]})",
       "invalid length 1, expected struct SeriesKey with 2 elements at "
       "line 1 column 15"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("clear_cached_series", c.arguments), refused(prefix + c.reason)) << c.arguments;
  }
  // With the key absent the refusal has a different wording.
  EXPECT_EQ(call("clear_cached_series"),
            refused("command clear_cached_series missing required key key"));
}

// A file where the chains folder belongs makes the usage walk fail; the cause is the system's
// text, so only the wrapping is checked.
TEST_F(CacheCommands, AFolderThatCannotBeReadIsAStoreError) {
  std::ofstream(dir_.path() / "chains") << "not a folder";
  const IpcAnswer usage = call("cache_usage");
  EXPECT_FALSE(usage.resolved);
  EXPECT_TRUE(usage.json.starts_with(R"({"detail":{"detail":{"cause":)")) << usage.json;
  EXPECT_TRUE(usage.json.ends_with(R"(},"error":"io"},"error":"store"})")) << usage.json;
}

}  // namespace
}  // namespace quandrel_lib
