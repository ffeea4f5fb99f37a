/*
 * Tests full_surface and the keyless source's refusals. It checks the no-key text for day counts
 * including 0 and the largest uint64 value, and the error's JSON wire form. It also checks the day
 * count derived from request windows, down to windows whose end precedes their start and the
 * widest int32 range.
 */
#include "app/loading/keyless_databento.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "platform/json/json.h"

namespace quandrel_lib {
namespace {

// A 15-minute, 60-day request, so full_surface visibly changes both fields while every other field
// must survive unchanged.
feed::ChainRequest request(engine::market::DayNumber start, engine::market::DayNumber end) {
  return feed::ChainRequest{.option_root = "SPXW",
                            .underlying = feed::underlying::Stock{"SPY"},
                            .start = start,
                            .end = end,
                            .interval_minutes = 15,
                            .max_dte = 60,
                            .session_start_minute = 575,
                            .session_end_minute = 955,
                            .rate = 0.04,
                            .dividend_yield = 0.012};
}

TEST(FullSurface, WidensToOneMinuteBarsAndEveryExpiryKeepingTheRest) {
  const feed::ChainRequest asked = request(19800, 19830);
  feed::ChainRequest expected = asked;
  expected.interval_minutes = 1;
  expected.max_dte = 3660;
  EXPECT_EQ(full_surface(asked), expected);
}

std::string no_key_text(const std::string& count) {
  return "no Databento API key is saved on this machine, and " + count +
         " of this window are not in the cache";
}

// The refusal's text, or "<none>" when the error is not the no-key one.
std::string refusal_text(const AppError& e) {
  const auto* databento = e.as<databento::DatabentoError>();
  if (databento == nullptr) return "<none>";
  const auto* request = std::get_if<databento::RequestError>(databento);
  return request == nullptr ? "<none>" : request->message;
}

TEST(KeylessDatabento, RefusesToPullAnyCountOfDays) {
  const std::unique_ptr<ChainSource> source = std::make_unique<KeylessDatabento>();
  const std::pair<std::uint64_t, const char*> cases[] = {
      {1, "1 day"}, {0, "0 days"}, {3, "3 days"}, {UINT64_MAX, "18446744073709551615 days"}};
  for (const auto& [days, count] : cases) {
    auto refused = source->can_pull(days);
    ASSERT_FALSE(refused.has_value()) << days;
    EXPECT_EQ(refusal_text(refused.error()), no_key_text(count));
  }
  // The wire form nests the request error inside the Databento error: the outer "error" names the
  // vendor, and the inner one names the kind with the text as its detail.
  EXPECT_EQ(platform::json::to_text(to_wire(source->can_pull(1).error())),
            R"({"detail":{"detail":")" + no_key_text("1 day") +
                R"(","error":"request"},"error":"databento"})");
}

TEST(KeylessDatabento, SnapshotsRefuseCountingTheWindow) {
  const KeylessDatabento source;
  struct Case {
    engine::market::DayNumber start, end;
    const char* count;
  };
  // Counts are end - start + 1: 20000..20002 gives 3, and any end before the start gives 0,
  // however far before.
  const Case cases[] = {
      {20000, 20000, "1 day"},
      {20000, 20002, "3 days"},
      {20000, 19999, "0 days"},
      {20000, 10000, "0 days"},
  };
  for (const Case& c : cases) {
    auto refused = source.snapshots(request(c.start, c.end));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refusal_text(refused.error()), no_key_text(c.count)) << c.start << ".." << c.end;
  }
}

TEST(KeylessDatabento, WidestWindowCountDoesNotWrap) {
  // INT32_MIN to INT32_MAX is 4294967295 + 1 = 4294967296 days, one more than a uint32 holds, so
  // the count must be computed wider than 32 bits.
  auto refused = KeylessDatabento().snapshots(request(INT32_MIN, INT32_MAX));
  EXPECT_EQ(refusal_text(refused.error()), no_key_text("4294967296 days"));
}

TEST(KeylessDatabento, PullsTheFullSurfaceOneDayAtATimeFromDatabento) {
  const std::unique_ptr<ChainSource> source = std::make_unique<KeylessDatabento>();
  EXPECT_EQ(source->vendor(), Vendor(vendor::Databento{}));
  EXPECT_EQ(source->cache_pull(request(19800, 19830)), full_surface(request(19800, 19830)));
  // A full-surface request is pulled one day per batch.
  EXPECT_EQ(source->days_in_flight(full_surface(request(19800, 19830))), 1u);
}

}  // namespace
}  // namespace quandrel_lib
