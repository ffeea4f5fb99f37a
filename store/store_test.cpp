#include "store/store.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

#include "engine/market/calendar.h"
#include "platform/json/json.h"
#include "platform/parquet/bytes.h"
#include "platform/parquet/footer_codec.h"
#include "store/day/discarding.h"
#include "store/subdirectories.h"
#include "store/test_days.h"
#include "testing/child_process.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace store {
namespace {

using engine::market::DayNumber;
using engine::market::Snapshot;
using engine::types::OptionType;
using store::test::bar;

constexpr DayNumber kDay = 19782;  // 2024-02-29

// A question's error as JSON text, or "answered".
template <class T>
std::string error_text(const std::expected<T, StoreError>& answer) {
  return answer ? "answered" : platform::json::to_text(answer.error());
}

// `questions` asked in a child process with an alarm, so that one that waits for ever
// fails the test instead of hanging it.
std::string in_guarded_child(const std::function<std::string()>& questions) {
  return testing_support::in_child([&] {
    ::alarm(10);
    return questions();
  });
}

class StoreTest : public ::testing::Test {
 protected:
  // Writes a day of `bars` one-quote bars into the series, covering `coverage`.
  void put(const SeriesKey& key, DayNumber day, int bars, Coverage coverage,
           const std::string& underlying = "SPX") {
    std::vector<Snapshot> snapshots;
    for (int b = 0; b < bars; ++b) {
      snapshots.push_back(
          bar(day, static_cast<std::uint16_t>(570 + b), {{100, 1, 2, day, OptionType::Call}}));
    }
    std::filesystem::create_directories(*key.dir(store_.root()));
    auto w = store_.write_range(key, underlying, day, day, coverage, day, snapshots);
    ASSERT_TRUE(w.has_value()) << platform::json::to_text(w.error());
  }
  void put(const SeriesKey& key, DayNumber day, int bars = 1) {
    put(key, day, bars, {day + 30, 570, 960});
  }

  testing_support::TempDir dir_;
  Store store_{dir_.path()};
  const SeriesKey spxw_{"SPXW", 1};
};

TEST_F(StoreTest, DayPathsListEveryCalendarDay) {
  EXPECT_EQ(store_.day_path(spxw_, kDay), dir_.path() / "chains/SPXW/1m/20240229.parquet");
  auto days = store_.day_paths(spxw_, kDay - 1, kDay + 1);
  ASSERT_TRUE(days.has_value());
  EXPECT_EQ(*days,
            (std::vector<DayPath>{{kDay - 1, dir_.path() / "chains/SPXW/1m/20240228.parquet"},
                                  {kDay, dir_.path() / "chains/SPXW/1m/20240229.parquet"},
                                  {kDay + 1, dir_.path() / "chains/SPXW/1m/20240301.parquet"}}));
  EXPECT_EQ(store_.day_paths(spxw_, kDay, kDay - 1).value().size(), 0u);
  EXPECT_EQ(store_.day_paths({"spx", 1}, kDay, kDay).error(),
            StoreError(KeyError{R"("spx" is not an option root)"}));
}

TEST_F(StoreTest, MissingRangesOfAWindow) {
  put(spxw_, kDay + 2);
  put(spxw_, kDay + 4);
  const Need need{30, 570, 960};
  EXPECT_EQ(store_.missing_ranges(spxw_, need, kDay, kDay + 6),
            (std::vector<DayRange>{{kDay, kDay + 1}, {kDay + 3, kDay + 3}, {kDay + 5, kDay + 6}}));
  EXPECT_EQ(store_.missing_ranges(spxw_, need, kDay + 2, kDay + 2), std::vector<DayRange>{});
  EXPECT_EQ(store_.missing_ranges(spxw_, need, kDay + 6, kDay), std::vector<DayRange>{});
  EXPECT_EQ(store_.missing_ranges({"", 1}, need, kDay, kDay).error(),
            StoreError(KeyError{R"("" is not an option root)"}));
}

// Presence and read-back go by the directory's names, so a name maps to a day only when
// it is exactly the name that day's file has.
TEST(DayFileNames, NameTheirDayAndNothingElse) {
  constexpr DayNumber kLowest = std::numeric_limits<DayNumber>::min();
  constexpr DayNumber kHighest = std::numeric_limits<DayNumber>::max();
  using engine::market::days_from_civil;
  // Years before 1 count on through 0: year x 10000 + month x 100 + day, negative below 0.
  EXPECT_EQ(day_file_name(days_from_civil(0, 12, 31)), "1231.parquet");
  EXPECT_EQ(day_file_name(days_from_civil(-1, 12, 31)), "-8769.parquet");
  EXPECT_EQ(day_file_name(days_from_civil(-1, 1, 1)), "-9899.parquet");
  for (const DayNumber day :
       {kDay, DayNumber{0}, days_from_civil(0, 1, 1), days_from_civil(0, 12, 31),
        days_from_civil(-1, 12, 31), days_from_civil(-1, 1, 1), kLowest, kHighest}) {
    EXPECT_EQ(day_of_file_name(day_file_name(day)), day) << day_file_name(day);
  }
  for (const char* name :
       {"20240229.writing", "20240229", ".parquet", "020240229.parquet", "+20240229.parquet",
        "2024-02-29.parquet", "20240230.parquet", "20241301.parquet", "20240200.parquet",
        "20240229.parquet.parquet", " 20240229.parquet", "99999999999.parquet",
        "-99999999999.parquet", "9223372036854775807.parquet", "99999999999999999999.parquet"}) {
    EXPECT_EQ(day_of_file_name(name), std::nullopt) << name;
  }
}

TEST_F(StoreTest, DayFilesAreTheWindowsDaysThatHaveAFile) {
  put(spxw_, kDay - 1);
  put(spxw_, kDay + 1);
  put(spxw_, kDay + 3);
  const auto dir = *spxw_.dir(store_.root());
  std::ofstream(dir / "20240301.writing") << "half";
  std::ofstream(dir / "notes.txt") << "stray";
  std::ofstream(dir / "020240302.parquet") << "not a day's name";
  EXPECT_EQ(store_.day_files(spxw_, kDay, kDay + 5),
            (std::vector<DayPath>{{kDay + 1, dir / "20240301.parquet"},
                                  {kDay + 3, dir / "20240303.parquet"}}));
  EXPECT_EQ(store_.day_files(spxw_, kDay + 5, kDay), std::vector<DayPath>{});
  EXPECT_EQ(store_.day_files({"SPXW", 5}, kDay, kDay + 5), std::vector<DayPath>{});  // no folder
  EXPECT_EQ(store_.day_files({"spx", 1}, kDay, kDay).error(),
            StoreError(KeyError{R"("spx" is not an option root)"}));
}

// The widest window, 2^32 days, is answered from the few files there are, as ranges, and
// its first and last days count like any other.
TEST_F(StoreTest, MissingRangesOfTheWidestWindowAreTheGapsBetweenItsDays) {
  constexpr DayNumber kLowest = std::numeric_limits<DayNumber>::min();
  constexpr DayNumber kHighest = std::numeric_limits<DayNumber>::max();
  const Need need{0, 570, 960};
  for (const DayNumber day : {kLowest, kDay, kDay + 1, kDay + 3})
    put(spxw_, day, 1, {day, 570, 960});
  EXPECT_EQ(
      store_.missing_ranges(spxw_, need, kLowest, kHighest),
      (std::vector<DayRange>{{kLowest + 1, kDay - 1}, {kDay + 2, kDay + 2}, {kDay + 4, kHighest}}));
  put(spxw_, kHighest, 1, {kHighest, 570, 960});
  EXPECT_EQ(store_.missing_ranges(spxw_, need, kLowest, kHighest),
            (std::vector<DayRange>{
                {kLowest + 1, kDay - 1}, {kDay + 2, kDay + 2}, {kDay + 4, kHighest - 1}}));
  // A day that does not cover the need is missing all the same (the last day's horizon
  // wraps round, as the 32-bit sum does, and so still counts).
  EXPECT_EQ(store_.missing_ranges(spxw_, {1, 570, 960}, kDay, kHighest),
            (std::vector<DayRange>{{kDay, kHighest - 1}}));
}

// A sound day that a killed discard left aside is put back by the presence test and counts.
TEST_F(StoreTest, PresenceSettlesADayAKilledDiscardLeftAside) {
  put(spxw_, kDay);
  const auto day = *store_.day_path(spxw_, kDay);
  std::filesystem::rename(day, day.parent_path() / "20240229.discarding");
  EXPECT_EQ(store_.missing_ranges(spxw_, {0, 570, 960}, kDay, kDay), std::vector<DayRange>{});
  EXPECT_TRUE(std::filesystem::exists(day));
}

// What writers killed on the way left of the days a question asks about is swept when it
// lists their folder, once old and unheld, in both namings; a young one, and one of a day
// outside the question, stay.
TEST_F(StoreTest, AQuestionSweepsTheOldLeftoversOfItsDays) {
  put(spxw_, kDay);
  const auto dir = *spxw_.dir(store_.root());
  const struct {
    const char* name;
    std::chrono::minutes age;
    bool swept;
  } leftovers[] = {
      {"20240229.0123456789abcdef.writing", std::chrono::hours(2), true},
      {"20240229.writing", std::chrono::hours(2), true},
      {"20240301.fedcba9876543210.writing", std::chrono::minutes(5), false},
      {"20240305.0123456789abcdef.writing", std::chrono::hours(2), false},  // outside
  };
  for (const auto& l : leftovers) {
    testing_support::write_file_text(dir / l.name, "half");
    ASSERT_TRUE(testing_support::set_age(dir / l.name, l.age)) << l.name;
  }
  EXPECT_EQ(store_.missing_ranges(spxw_, {0, 570, 960}, kDay, kDay + 1),
            (std::vector<DayRange>{{kDay + 1, kDay + 1}}));
  for (const auto& l : leftovers)
    EXPECT_EQ(std::filesystem::exists(dir / l.name), !l.swept) << l.name;
}

// A discard that finds a newer day than the one it judged moves it aside for a moment and
// back, and a listing of the folder meanwhile may find it under neither name (ext4 lists
// a folder in hash order). Here the day is taken out of the folder under a move's hold, so
// the folder shows neither name, as such a listing does; every question that lists the
// folder, asked then, in a folder of 1,000 other names, waits for the move and finds the
// day. (bench/store_races_bench.cpp races real discards.)
TEST_F(StoreTest, ADayAsideForAMomentIsFoundByEveryListing) {
  put(spxw_, kDay, 2);
  put(spxw_, kDay + 1, 3);
  for (DayNumber day = kDay + 10; day < kDay + 1010; ++day) {
    std::ofstream(std::filesystem::path(*store_.day_path(spxw_, day)).replace_extension("writing"));
  }
  const Need need{0, 570, 960};
  const std::pair<const char*, std::function<std::string()>> questions[] = {
      {"missing ranges",
       [&] {
         auto missing = store_.missing_ranges(spxw_, need, kDay, kDay + 1);
         if (!missing) return error_text(missing);
         return std::to_string(missing->size()) + " ranges missing";
       }},
      {"read back",
       [&] {
         auto files = store_.day_files(spxw_, kDay, kDay + 1);
         if (!files) return error_text(files);
         auto days = store_.read_range_at(*files, ReadNeed{.need = need});
         if (!days) return error_text(days);
         std::size_t bars = 0;
         for (const auto& day : *days) bars += day.size();
         return std::to_string(bars) + " bars";
       }},
      {"usage",
       [&] {
         auto usage = store_.usage();
         if (!usage) return error_text(usage);
         return usage->size() == 1 ? std::to_string((*usage)[0].bars) + " bars"
                                   : std::to_string(usage->size()) + " series";
       }},
  };
  const char* answers[] = {"0 ranges missing", "5 bars", "5 bars"};
  const auto path = *store_.day_path(spxw_, kDay);
  const auto away = dir_.path() / "away";
  for (std::size_t q = 0; q < std::size(questions); ++q) {
    const auto& [name, ask] = questions[q];
    std::string answer;
    {
      std::optional<day::MoveHold> hold(std::in_place);
      std::filesystem::rename(path, away);
      std::thread asking([&] { answer = ask(); });
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // to reach its listing
      std::filesystem::rename(away, path);
      hold.reset();
      asking.join();
    }
    EXPECT_EQ(answer, answers[q]) << name;
  }
}

// What a killed discard left of one day concerns only the windows that hold that day: a
// FIFO under the day's "discarding" name, which cannot be settled, fails no other window,
// and is reported (at once) by the windows that hold its day, which has no file.
TEST_F(StoreTest, ALeftoverOfTheWrongKindTroublesOnlyTheWindowsOfItsDay) {
  put(spxw_, kDay - 1);
  put(spxw_, kDay + 1);
  const auto fifo = day::aside_path(*store_.day_path(spxw_, kDay));
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Need need{0, 570, 960};
  auto ranges = [&](DayNumber first, DayNumber last) {
    auto missing = store_.missing_ranges(spxw_, need, first, last);
    if (!missing) return error_text(missing);
    std::string out;
    for (const DayRange& r : *missing) {
      out += std::to_string(r.first - kDay) + ".." + std::to_string(r.last - kDay) + " ";
    }
    return out + "missing";
  };
  const std::string refused = platform::json::to_text(StoreError::io(fifo, EINVAL));
  EXPECT_EQ(in_guarded_child([&] {
              return ranges(kDay + 1, kDay + 3) + "\n" + ranges(kDay - 3, kDay - 1) + "\n" +
                     error_text(store_.day_files(spxw_, kDay + 1, kDay + 1)) + "\n" +
                     ranges(kDay - 1, kDay + 1) + "\n" +
                     error_text(store_.day_files(spxw_, kDay, kDay));
            }),
            "2..3 missing\n-3..-2 missing\nanswered\n" + refused + "\n" + refused);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(fifo)));
}

TEST_F(StoreTest, PresenceFollowsTheCoverage) {
  put(spxw_, kDay);
  const auto path = *store_.day_path(spxw_, kDay);
  struct Case {
    Need need;
    bool hit;
  } cases[] = {
      {{30, 570, 960}, true},  {{31, 570, 960}, false}, {{0, 600, 900}, true},
      {{30, 540, 960}, false}, {{30, 570, 961}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store_.day_hits(path, kDay, c.need), c.hit)
        << c.need.max_dte << " " << c.need.session_start_minute << "-" << c.need.session_end_minute;
  }
}

TEST_F(StoreTest, ADamagedDayIsDeletedAndReportedMissing) {
  put(spxw_, kDay);
  put(spxw_, kDay + 1);
  const auto damaged = *store_.day_path(spxw_, kDay + 1);
  std::ofstream(damaged, std::ios::binary) << "PAR1 not really";
  EXPECT_EQ(store_.missing_ranges(spxw_, {0, 570, 960}, kDay, kDay + 1),
            (std::vector<DayRange>{{kDay + 1, kDay + 1}}));
  EXPECT_FALSE(std::filesystem::exists(damaged));
}

// A day whose footer and metadata are sound but whose pages are damaged counts as present
// until it is read; the read then fails naming the day and discards it, so the next load
// finds the day missing and pulls it again instead of failing on it for ever.
TEST_F(StoreTest, ADayWithDamagedPagesIsDiscardedByTheReadAndThenMissing) {
  put(spxw_, kDay);
  put(spxw_, kDay + 1, 3);
  const auto damaged = *store_.day_path(spxw_, kDay + 1);
  std::string bytes;
  {
    std::ifstream in(damaged, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The last byte of the first column's chunk: its last page's checksum.
  const std::uint32_t length =
      platform::parquet::load_le<std::uint32_t>(bytes.data() + bytes.size() - 8);
  auto footer = platform::parquet::format::decode_file_metadata(
      std::string_view(bytes).substr(bytes.size() - 8 - length, length));
  ASSERT_TRUE(footer.has_value());
  const auto& chunk = *footer->row_groups[0].columns[0].meta_data;
  bytes[static_cast<std::size_t>(chunk.data_page_offset + chunk.total_compressed_size - 1)] ^= 1;
  std::ofstream(damaged, std::ios::binary) << bytes;

  const Need need{0, 570, 960};
  EXPECT_EQ(store_.missing_ranges(spxw_, need, kDay, kDay + 1), std::vector<DayRange>{});
  auto read =
      store_.read_range_at(*store_.day_paths(spxw_, kDay, kDay + 1), ReadNeed{.need = need});
  ASSERT_FALSE(read.has_value());
  const auto* format = std::get_if<FormatError>(&read.error());
  ASSERT_NE(format, nullptr) << platform::json::to_text(read.error());
  EXPECT_EQ(format->path, path_text(damaged));
  EXPECT_FALSE(std::filesystem::exists(damaged));
  EXPECT_EQ(store_.missing_ranges(spxw_, need, kDay, kDay + 1),
            (std::vector<DayRange>{{kDay + 1, kDay + 1}}));
}

// What a discard killed half-way left aside is settled by the next scan of its series: a
// sound day is put back and counted, a damaged one deleted.
TEST_F(StoreTest, UsageSettlesWhatAKilledDiscardLeftAside) {
  put(spxw_, kDay, 2);
  const auto day = *store_.day_path(spxw_, kDay);
  const auto dir = day.parent_path();
  std::filesystem::rename(day, dir / "20240229.4242-0.discarding");
  std::ofstream(dir / "20240301.discarding") << "damaged";
  auto usage = store_.usage();
  ASSERT_TRUE(usage.has_value()) << platform::json::to_text(usage.error());
  ASSERT_EQ(usage->size(), 1u);
  EXPECT_EQ((*usage)[0].days, 1u);
  EXPECT_EQ((*usage)[0].bars, 2u);
  EXPECT_TRUE(std::filesystem::exists(day));
  EXPECT_FALSE(std::filesystem::exists(dir / "20240229.4242-0.discarding"));
  EXPECT_FALSE(std::filesystem::exists(dir / "20240301.discarding"));
}

// A FIFO at a day's path would keep every question waiting for a writer for ever: each
// ends at once with the path's `io` error instead (the first such error ends
// missing_ranges and usage).
TEST_F(StoreTest, AFifoAtADaysPathEndsEveryQuestionAtOnce) {
  const auto fifo = *store_.day_path(spxw_, kDay);
  std::filesystem::create_directories(fifo.parent_path());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string refused = platform::json::to_text(StoreError::io(fifo, EINVAL));
  const Need need{0, 570, 960};
  EXPECT_EQ(in_guarded_child([&] {
              return error_text(store_.missing_ranges(spxw_, need, kDay - 1, kDay + 1)) + "\n" +
                     error_text(store_.read_range_at(*store_.day_paths(spxw_, kDay - 1, kDay),
                                                     ReadNeed{.need = need})) +
                     "\n" + error_text(store_.usage());
            }),
            refused + "\n" + refused + "\n" + refused);
  EXPECT_TRUE(std::filesystem::exists(fifo));
}

// A FIFO left where a discard puts a day aside keeps no day from being counted; only a
// leftover whose day is not at its own path is reported.
TEST_F(StoreTest, UsageCountsAGoodDayBesideALeftoverOfTheWrongKind) {
  const auto aside =
      std::filesystem::path(*store_.day_path(spxw_, kDay)).replace_extension("discarding");
  const std::string answers = in_guarded_child([&] {
    put(spxw_, kDay, 2);
    if (::mkfifo(aside.c_str(), 0600) != 0) return std::string("no FIFO");
    auto usage = store_.usage();
    std::string out = usage ? std::to_string(usage->size()) + " series, " +
                                  std::to_string(usage->empty() ? 0 : (*usage)[0].bars) + " bars"
                            : error_text(usage);
    std::filesystem::remove(*store_.day_path(spxw_, kDay));
    return out + "\n" + error_text(store_.usage());
  });
  EXPECT_EQ(answers, "1 series, 2 bars\n" + platform::json::to_text(StoreError::io(aside, EINVAL)));
}

TEST_F(StoreTest, AnUnreadableDayEndsTheQuestion) {
  std::filesystem::create_directories(*store_.day_path(spxw_, kDay + 3));  // reads fail
  auto missing = store_.missing_ranges(spxw_, {0, 570, 960}, kDay, kDay + 6);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), StoreError::io(*store_.day_path(spxw_, kDay + 3), EISDIR));
}

TEST_F(StoreTest, UsageCountsEverySeriesInKeyOrder) {
  EXPECT_EQ(store_.usage(), std::vector<SeriesUsage>{});  // no "chains" folder

  // Created out of order; "15m" sorts before "5m" by name but after it by number.
  put({"SPXW", 1}, kDay, 0);
  put({"SPXW", 1}, kDay + 1, 3);
  put({"SPXW", 1}, kDay + 2, 0);
  put({"SPX", 15}, kDay, 2);
  put({"NDX", 5}, kDay + 4, 1, {kDay + 30, 570, 960}, "NDX");
  put({"NDX", 1}, kDay + 5, 0, {kDay + 30, 570, 960}, "NDX");
  put({"NDX", 15}, kDay + 6, 2, {kDay + 30, 570, 960}, "NDX");
  std::filesystem::create_directories(dir_.path() / "chains/QQQ/1m");
  std::ofstream(dir_.path() / "chains/QQQ/1m/20240229.writing") << "half";
  std::ofstream(dir_.path() / "chains/NDX/5m/notes.txt") << "stray";
  std::ofstream(dir_.path() / "chains/NDX/5m/.parquet") << "no extension";

  auto usage = store_.usage();
  ASSERT_TRUE(usage.has_value()) << platform::json::to_text(usage.error());
  std::vector<SeriesKey> keys;
  for (const SeriesUsage& u : *usage) keys.push_back(u.key);
  EXPECT_EQ(keys, (std::vector<SeriesKey>{
                      {"NDX", 1}, {"NDX", 5}, {"NDX", 15}, {"SPX", 15}, {"SPXW", 1}}));

  const SeriesUsage& spxw = usage->back();
  EXPECT_EQ(spxw.underlying, "SPX");
  EXPECT_EQ(spxw.days, 3u);
  EXPECT_EQ(spxw.trading_days, 1u);
  EXPECT_EQ(spxw.bars, 3u);
  EXPECT_EQ(spxw.quotes, 3u);
  EXPECT_EQ(spxw.first, kDay + 1);
  EXPECT_EQ(spxw.last, kDay + 1);
  std::uint64_t bytes = 0;
  for (int d = 0; d < 3; ++d)
    bytes += std::filesystem::file_size(*store_.day_path(spxw_, kDay + d));
  EXPECT_EQ(spxw.bytes, bytes);

  const SeriesUsage& empty = usage->front();
  EXPECT_EQ(platform::json::to_text(empty),
            R"({"key":{"option_root":"NDX","interval_minutes":1},"underlying":"NDX","days":1,)"
            R"("trading_days":0,"bars":0,"quotes":0,"first":null,"last":null,"bytes":)" +
                std::to_string(empty.bytes) + "}");
}

TEST_F(StoreTest, UsageNamesASeriesAfterItsEarliestFile) {
  put({"SPX", 1}, kDay + 1, 1, {kDay + 30, 570, 960}, "later");
  put({"SPX", 1}, kDay, 1, {kDay + 30, 570, 960}, "earliest");
  std::filesystem::rename(dir_.path() / "chains/SPX", dir_.path() / "chains/ZZZ");
  auto usage = store_.usage();
  ASSERT_TRUE(usage.has_value());
  ASSERT_EQ(usage->size(), 1u);
  EXPECT_EQ((*usage)[0].key, (SeriesKey{"SPX", 1}));
  EXPECT_EQ((*usage)[0].underlying, "earliest");
}

TEST_F(StoreTest, SubdirectoriesAreSortedAndFollowLinks) {
  EXPECT_EQ(subdirectories(dir_.path() / "none"), std::vector<std::filesystem::path>{});
  std::filesystem::create_directories(dir_.path() / "b");
  std::filesystem::create_directories(dir_.path() / "a");
  std::ofstream(dir_.path() / "c") << "file";
  std::filesystem::create_directory_symlink(dir_.path() / "a", dir_.path() / "d");
  EXPECT_EQ(subdirectories(dir_.path()),
            (std::vector<std::filesystem::path>{dir_.path() / "a", dir_.path() / "b",
                                                dir_.path() / "d"}));
  auto not_dir = subdirectories(dir_.path() / "c");
  ASSERT_FALSE(not_dir.has_value());
  EXPECT_EQ(not_dir.error(), StoreError::io(dir_.path() / "c", ENOTDIR));
}

}  // namespace
}  // namespace store
