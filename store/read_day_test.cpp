/*
 * Tests read_day against files written by write_day and against files built column by column. The
 * files cover scaled and float prices, one or many row groups and pages, narrowing by expiry and
 * session, thinning, and missing or empty days. They also cover files read_day must refuse and
 * then remove from disk. The fixture writes each day to the single path `path_`, overwriting the
 * last one, and reads it back through read_day for kDay.
 */
#include "store/read_day.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/json/json.h"
#include "platform/parquet/writer.h"
#include "store/day/day_file.h"
#include "store/day/write_day.h"
#include "store/test_days.h"
#include "testing/temp_dir.h"

namespace store {
namespace {

namespace pq = platform::parquet;
using engine::market::Quote;
using engine::market::Snapshot;
using engine::types::OptionType;
using store::test::bar;
using store::test::first_difference;

constexpr engine::market::DayNumber kDay = 20000;

day::DayMeta meta_for(const std::vector<Snapshot>& day, Coverage coverage) {
  // Binds the shared metadata builder to kDay, the day every test writes and reads.
  return store::test::meta_for(day, kDay, coverage);
}

// Row groups of 700 rows and pages of about a kilobyte.
constexpr pq::WriteOptions kSmall{.compression_level = 3,
                                  .row_group_rows = 700,
                                  .page_bytes = 1024,
                                  .dictionary_page_bytes = 256};

// Rate and dividend yield are 0, the interval is 1 and thinning is off, so only the Need's expiry
// limit and session bounds can drop rows.
ReadNeed need_of(Need need) {
  return ReadNeed{
      .need = need, .rate = 0, .dividend_yield = 0, .interval_minutes = 1, .thin = false};
}

// The default limit of 30 and the session 570 to 960 match write's default coverage {kDay + 30,
// 570, 960}, so this need narrows nothing and takes every row.
ReadNeed whole(std::uint32_t max_dte = 30) { return need_of({max_dte, 570, 960}); }

class ReadDay : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::vector<Snapshot>& day,
                              Coverage coverage = {kDay + 30, 570, 960},
                              const pq::WriteOptions& layout = {}) {
    // A failed write is only an EXPECT, so the test goes on and the read below reports what is on
    // disk.
    auto w = day::write_day(path_, meta_for(day, coverage), store::test::refs(day), layout);
    EXPECT_TRUE(w.has_value()) << platform::json::to_text(w.error());
    return path_;
  }
  std::vector<Snapshot> read(const ReadNeed& need) {
    // Reads kDay even when no file was written, so a missing file must come back as an empty list,
    // not an error.
    auto got = read_day(kDay, path_, need);
    EXPECT_TRUE(got.has_value()) << platform::json::to_text(got.error());
    return std::move(got).value_or(std::vector<Snapshot>{});  // moved: capacities kept
  }
  testing_support::TempDir dir_;
  std::filesystem::path path_ = dir_.path() / "20240229.parquet";
};

TEST_F(ReadDay, RandomDaysComeBackResortedBitForBit) {
  struct Case {
    const char* what;
    bool sub_cent;
    // Sub-cent days are stored as floats; the others get a price scale and integer bid and spread
    // columns.
    pq::WriteOptions layout;
  } cases[] = {
      {"scaled, one row group", false, {}},
      {"floats, one row group", true, {}},
      {"scaled, many row groups and pages", false, kSmall},
      {"floats, many row groups and pages", true, kSmall},
  };
  std::uint32_t seed = 100;
  for (const Case& c : cases) {
    // The seed is bumped before each case, so every layout is checked against a different random
    // day.
    const auto day = store::test::random_day(kDay, 120, 90, ++seed, c.sub_cent);
    write(day, {kDay + 30, 570, 960}, c.layout);
    auto opened = day::open(path_);
    ASSERT_TRUE(opened.has_value() && opened->has_value());
    // The metadata has a price scale exactly when the day has no sub-cent prices.
    EXPECT_EQ((*opened)->meta.price_scale.has_value(), !c.sub_cent) << c.what;
    ReadNeed need = whole();
    need.rate = 0.05;
    need.dividend_yield = 0.013;
    // The expected day is built with the same rate and yield, since read_day attaches them to each
    // snapshot.
    EXPECT_EQ(first_difference(read(need), store::test::as_read_back(day, 0.05, 0.013)), "")
        << c.what;
  }
}

TEST_F(ReadDay, ScaledSpreadsReadBackAsAsks) {
  // 320 and 25 in the file; the ask is their sum over the scale. Extremes wrap in 32 bits.
  write({bar(kDay, 600,
             {{4000, 3.20, 3.45, kDay, OptionType::Put},
              {4000, 21474836.47, -21474836.47, kDay, OptionType::Call}})});
  const auto got = read(whole());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].quotes[0].bid, 3.20);
  EXPECT_EQ(got[0].quotes[0].ask, 3.45);
  // Worked wrap: at scale 100 the bid is 2147483647 and the spread is -4294967294, stored as 2;
  // adding them wraps to -2147483647, the ask shown.
  EXPECT_EQ(got[0].quotes[1].bid, 21474836.47);
  EXPECT_EQ(got[0].quotes[1].ask, -21474836.47);
}

TEST_F(ReadDay, NarrowsToTheNeedsExpiriesAndSession) {
  std::vector<Snapshot> day;
  for (std::uint16_t m : {570, 599, 600, 750, 900, 901, 960}) {
    day.push_back(
        bar(kDay, m,
            {{100, 1, 2, kDay + 7, OptionType::Call}, {100, 1, 2, kDay + 8, OptionType::Call}}));
  }
  // Minute 700 holds only a quote past the limit, so it counts 0 kept quotes and gets no snapshot
  // at all.
  day.push_back(bar(kDay, 700, {{100, 1, 2, kDay + 20, OptionType::Put}}));  // beyond 7 only
  write(day);

  // Session bounds are inclusive: 600 and 900 are kept, while 599 and 901 fall outside. Only the
  // quote at kDay + 7 is within the limit of 7.
  const auto narrowed = read(need_of({7, 600, 900}));
  std::vector<std::uint16_t> minutes;
  for (const Snapshot& s : narrowed) {
    minutes.push_back(s.time.minute_et);
    ASSERT_EQ(s.quotes.size(), 1u);
    EXPECT_EQ(s.quotes[0].expiry, kDay + 7);
    // Room for the kept quote alone: the row beyond the expiry limit is not reserved for.
    EXPECT_EQ(s.quotes.capacity(), 1u) << s.time.minute_et;
  }
  EXPECT_EQ(minutes, (std::vector<std::uint16_t>{600, 750, 900}));

  // The need the file was written for takes every row.
  EXPECT_EQ(first_difference(read(whole()), store::test::as_read_back(day)), "");
}

TEST_F(ReadDay, ThinsToTheIntervalFromTheSessionStart) {
  std::vector<Snapshot> day;
  for (std::uint16_t m = 570; m <= 590; ++m) {
    day.push_back(bar(kDay, m, {{100, 1, 2, kDay, OptionType::Call}}));
  }
  write(day);
  ReadNeed need = whole();
  // Thinning keeps every fifth minute counted from the session start at 570. Of the 21 minutes 570
  // to 590, that leaves 570, 575, 580, 585 and 590.
  need.interval_minutes = 5;
  need.thin = true;
  std::vector<std::uint16_t> minutes;
  for (const Snapshot& s : read(need)) minutes.push_back(s.time.minute_et);
  EXPECT_EQ(minutes, (std::vector<std::uint16_t>{570, 575, 580, 585, 590}));
  // With thinning off, the interval alone drops nothing and all 21 minutes come back.
  need.thin = false;
  EXPECT_EQ(read(need).size(), 21u);
}

TEST_F(ReadDay, MissingAndEmptyDaysAreEmptyLists) {
  // Before any write the file is missing, and that reads as an empty day.
  EXPECT_TRUE(read(whole()).empty());
  write({});
  EXPECT_TRUE(read(whole()).empty());
}

// A file with the day file's metadata and columns of our choosing.
void write_columns(const std::filesystem::path& path, const day::DayMeta& meta,
                   std::span<const pq::ColumnSpec> specs, std::span<const pq::ColumnView> views) {
  // The metadata goes into the file's key-value entries as JSON, where the day reader looks for
  // it.
  const pq::KeyValue kv[] = {{"quandrel.day", platform::json::to_text(meta)}};
  auto bytes = pq::encode_file(specs, views, kv);
  // ASSERT in a void helper only returns early, so the calling test goes on without a file.
  ASSERT_TRUE(bytes.has_value()) << bytes.error().message;
  std::ofstream(path, std::ios::binary) << *bytes;
}

// Rows are sized from the counts of the rows actually read, so a footer whose rows and the
// metadata's quotes disagree is refused before anything is read.
TEST_F(ReadDay, RowsMustAgreeWithTheMetadatasQuotes) {
  const std::vector<Snapshot> day = {
      bar(kDay, 600, {Quote{4000, 1, 1.05, kDay, OptionType::Call}})};
  day::DayMeta meta = meta_for(day, {kDay + 30, 570, 960});
  // One row is written, but the metadata claims 2 quotes.
  meta.quotes = 2;
  // write_day takes the quotes as the row count; the file is built directly instead.
  const std::uint16_t minute[] = {600};
  const std::int32_t expiry[] = {kDay}, price[] = {100};
  const double strike[] = {4000};
  const std::uint8_t call[] = {1};
  const std::vector<pq::ColumnSpec> specs = {
      {"minute_et", pq::ColumnType::UInt16}, {"expiry", pq::ColumnType::Int32},
      {"strike", pq::ColumnType::Float64},   {"is_call", pq::ColumnType::Boolean},
      {"bid", pq::ColumnType::Int32},        {"ask", pq::ColumnType::Int32},
      {"spot", pq::ColumnType::Float64}};
  const std::vector<pq::ColumnView> views = {
      std::span(minute), std::span(expiry), std::span(strike), std::span(call),
      std::span(price),  std::span(price),  std::span(strike)};
  // With a price scale, the Int32 bid and ask columns are the expected types, so the row count
  // check is the only thing that fails.
  meta.price_scale = 100;
  write_columns(path_, meta, specs, views);
  auto got = read_day(kDay, path_, whole());
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(),
            StoreError::format(path_,
                               "the file has a row count of 1 where its metadata counts 2 quotes"));
  // A format error discards the file, as it does for a damaged day.
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(ReadDay, RefusesColumnsAndMinutesThatAreNotADays) {
  // Columns are checked before any row is read, minutes in the first pass.
  const std::uint16_t minutes[] = {600, 601}, late_minutes[] = {600, 1500};
  const std::int32_t expiry[] = {kDay, kDay}, prices[] = {100, 5};
  const double strike[] = {100, 100}, float_prices[] = {1, 1.05};
  const std::uint8_t call[] = {1, 0};
  using S = pq::ColumnSpec;
  auto views = [&](bool float_bid, std::span<const std::uint16_t> m) {
    return std::vector<pq::ColumnView>{
        m,
        std::span(expiry),
        std::span(strike),
        std::span(call),
        float_bid ? pq::ColumnView(std::span(float_prices)) : pq::ColumnView(std::span(prices)),
        std::span(prices),
        std::span(strike)};
  };
  const std::vector<S> good = {
      {"minute_et", pq::ColumnType::UInt16}, {"expiry", pq::ColumnType::Int32},
      {"strike", pq::ColumnType::Float64},   {"is_call", pq::ColumnType::Boolean},
      {"bid", pq::ColumnType::Int32},        {"ask", pq::ColumnType::Int32},
      {"spot", pq::ColumnType::Float64}};
  std::vector<S> float_bid = good;
  // With a price scale of 100 the bid must be Int32, so a Float64 bid counts as mistyped.
  float_bid[4].type = pq::ColumnType::Float64;
  std::vector<S> no_spot = good;
  no_spot[6].name = "spot_price";
  std::vector<S> expiry_first = good;
  // Swapping both the specs and the views keeps the data intact but breaks the column order;
  // minute_et is named in the error, so columns are checked by position as well as by name and
  // type.
  std::swap(expiry_first[0], expiry_first[1]);
  std::vector<pq::ColumnView> expiry_first_views = views(false, minutes);
  std::swap(expiry_first_views[0], expiry_first_views[1]);

  day::DayMeta meta = meta_for({}, {kDay + 30, 570, 960});
  // Quotes and bars agree with the two rows, so the row count check passes and each case reaches
  // the column and minute checks.
  meta.quotes = 2;
  meta.bars = 2;
  meta.price_scale = 100;
  struct Case {
    std::vector<S> specs;
    std::vector<pq::ColumnView> views;
    ReadNeed need;
    std::string cause;
  } cases[] = {
      {float_bid, views(true, minutes), whole(), "column bid is missing or mistyped"},
      {no_spot, views(false, minutes), whole(), "column spot is missing or mistyped"},
      {expiry_first, expiry_first_views, whole(), "column minute_et is missing or mistyped"},
      {good, views(false, late_minutes), whole(), "minute 1500 is not a time of day"},
  };
  for (const Case& c : cases) {
    write_columns(path_, meta, c.specs, c.views);
    auto got = read_day(kDay, path_, c.need);
    ASSERT_FALSE(got.has_value()) << c.cause;
    EXPECT_EQ(got.error(), StoreError::format(path_, c.cause));
    // The damaged day is gone, so the next load finds it missing and pulls it again.
    EXPECT_FALSE(std::filesystem::exists(path_)) << c.cause;
    // The discarded file now reads as missing: an empty list, not a second error.
    EXPECT_TRUE(read(c.need).empty()) << c.cause;
  }
  // Narrowed to a session that excludes minute 1500, the row is simply not wanted.
  write_columns(path_, meta, good, views(false, late_minutes));
  // The session ends at 900, so the row at minute 1500, which would otherwise be an error, is
  // dropped before it is checked, and only minute 600 remains.
  const auto narrowed = read(need_of({30, 570, 900}));
  ASSERT_EQ(narrowed.size(), 1u);
  EXPECT_EQ(narrowed[0].time.minute_et, 600);
}

}  // namespace
}  // namespace store
