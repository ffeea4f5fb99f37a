#include "store/day/day_file.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/json/json.h"
#include "platform/parquet/writer.h"
#include "store/day/discarding.h"
#include "store/day/price_scale.h"
#include "store/day/temporary_file.h"
#include "store/day/write_day.h"
#include "store/test_days.h"
#include "testing/child_process.h"
#include "testing/node_tool.h"
#include "testing/temp_dir.h"

namespace store::day {
namespace {

namespace fs = std::filesystem;
namespace pq = platform::parquet;
using engine::market::Quote;
using engine::market::Snapshot;
using engine::types::OptionType;
using store::test::bar;
using store::test::refs;

DayMeta meta_for(const std::vector<Snapshot>& day) {
  return store::test::meta_for(day, 20000, {20030, 570, 960});
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every value of one column of a Parquet file, read with our reader.
template <class T>
std::vector<T> column(const std::filesystem::path& path, std::size_t index) {
  auto reader = pq::Reader::open(path);
  EXPECT_TRUE(reader.has_value());
  std::vector<T> out;
  if (!reader) return out;
  auto batches = reader->batches({index}, 1000);
  EXPECT_TRUE(batches.has_value());
  pq::Batch batch;
  while (batches && batches->next(batch).value_or(false)) {
    const auto& v = std::get<std::vector<T>>(batch.columns[0]);
    out.insert(out.end(), v.begin(), v.end());
  }
  return out;
}

// What open answers, as text: the day's bar count, "nothing", or the error's JSON form.
std::string opened_text(const std::filesystem::path& path) {
  auto opened = open(path);
  if (!opened) return platform::json::to_text(opened.error());
  return *opened ? std::to_string((*opened)->meta.bars) + " bars" : "nothing";
}

// `answer` run in a child process with an alarm, so that an open that waits for ever
// fails the test instead of hanging it.
std::string in_guarded_child(const std::function<std::string()>& answer) {
  return testing_support::in_child([&] {
    ::alarm(10);
    return answer();
  });
}

// Paths of the wrong kind, each made at a path: what open answers for it is `io` with the
// error number given.
struct OddPath {
  const char* name;
  std::function<void(const std::filesystem::path&)> make;
  int error;
};

std::vector<OddPath> odd_paths(const std::filesystem::path& fifo) {
  return {
      {"FIFO", [](auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, EINVAL},
      {"link to a FIFO", [fifo](auto& p) { fs::create_symlink(fifo, p); }, EINVAL},
      {"link to /dev/zero", [](auto& p) { fs::create_symlink("/dev/zero", p); }, EINVAL},
      {"directory", [](auto& p) { fs::create_directory(p); }, EISDIR},
  };
}

// A one-column Parquet file with these key-value entries, not a day file.
void write_foreign(const std::filesystem::path& path, std::vector<pq::KeyValue> entries) {
  const std::int32_t values[] = {1, 2, 3};
  const pq::ColumnSpec spec[] = {{"n", pq::ColumnType::Int32}};
  const pq::ColumnView view[] = {std::span<const std::int32_t>(values)};
  auto bytes = pq::encode_file(spec, view, entries);
  ASSERT_TRUE(bytes.has_value()) << bytes.error().message;
  write_bytes(path, *bytes);
}

// The temporary files of day writes in `dir` (a writer's own, or named as earlier versions
// named them).
std::size_t temporaries_in(const std::filesystem::path& dir) {
  std::size_t n = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    n += temporary_stem(entry.path().filename().string(), kWritingExtension).has_value();
  }
  return n;
}

// An error's JSON form with each temporary file's random token shown as "<token>".
std::string error_shape(const StoreError& e) {
  std::string text = platform::json::to_text(e);
  constexpr std::size_t kToken = 16;
  for (std::size_t at = text.find(".writing"); at != std::string::npos;
       at = text.find(".writing", at + 1)) {
    if (at > kToken && text[at - kToken - 1] == '.') {
      text.replace(at - kToken, kToken, "<token>");
      at -= kToken - 7;
    }
  }
  return text;
}

class DayFile : public ::testing::Test {
 protected:
  std::filesystem::path path(const char* name = "20240229.parquet") const {
    return dir_.path() / name;
  }
  void write(const std::vector<Snapshot>& day, const std::filesystem::path& to) {
    auto w = write_day(to, meta_for(day), refs(day));
    ASSERT_TRUE(w.has_value()) << platform::json::to_text(w.error());
  }
  testing_support::TempDir dir_;
};

TEST_F(DayFile, WritesSortedRowsWithScaledPricesAndTheMetadataFirst) {
  const std::vector<Snapshot> day = {
      bar(20000, 571,
          {{4000, 3.20, 3.45, 20010, OptionType::Put}, {4000, 1.05, 1.10, 20010, OptionType::Call}},
          5001.5),
      bar(20000, 570,
          {{3990, 2.00, 2.10, 20010, OptionType::Call},
           {5000, 0.05, 0.10, 20000, OptionType::Call}},
          5000.25),
  };
  write(day, path());
  auto reader = pq::Reader::open(path());
  ASSERT_TRUE(reader.has_value());
  const std::vector<std::pair<std::string, pq::ColumnType>> want_columns = {
      {"minute_et", pq::ColumnType::UInt16}, {"expiry", pq::ColumnType::Int32},
      {"strike", pq::ColumnType::Float64},   {"is_call", pq::ColumnType::Boolean},
      {"bid", pq::ColumnType::Int32},        {"ask", pq::ColumnType::Int32},
      {"spot", pq::ColumnType::Float64}};
  ASSERT_EQ(reader->columns().size(), want_columns.size());
  for (std::size_t i = 0; i < want_columns.size(); ++i) {
    EXPECT_EQ(reader->columns()[i].name, want_columns[i].first);
    EXPECT_EQ(reader->columns()[i].type, want_columns[i].second);
    EXPECT_FALSE(reader->columns()[i].optional);
  }
  ASSERT_EQ(reader->key_values().size(), 2u);
  EXPECT_EQ(reader->key_values()[0].key, "quandrel.day");
  DayMeta want = meta_for(day);
  want.price_scale = 100;
  EXPECT_EQ(reader->key_values()[0].value, platform::json::to_text(want));
  EXPECT_EQ(reader->key_values()[1].key, "ARROW:schema");

  EXPECT_EQ(column<std::int32_t>(path(), 1),
            (std::vector<std::int32_t>{20000, 20010, 20010, 20010}));
  EXPECT_EQ(column<double>(path(), 2), (std::vector<double>{5000, 3990, 4000, 4000}));
  EXPECT_EQ(column<std::uint8_t>(path(), 3), (std::vector<std::uint8_t>{1, 1, 0, 1}));
  EXPECT_EQ(column<std::uint16_t>(path(), 0), (std::vector<std::uint16_t>{570, 570, 571, 571}));
  EXPECT_EQ(column<std::int32_t>(path(), 4), (std::vector<std::int32_t>{5, 200, 320, 105}));
  EXPECT_EQ(column<std::int32_t>(path(), 5), (std::vector<std::int32_t>{5, 10, 25, 5}));
  EXPECT_EQ(column<double>(path(), 6), (std::vector<double>{5000.25, 5000.25, 5001.5, 5001.5}));
  EXPECT_EQ(temporaries_in(dir_.path()), 0u);
}

TEST_F(DayFile, KeepsFloatsWhenNoScaleIsExact) {
  const std::vector<Snapshot> day = {
      bar(20000, 600, {{4000, 1.05, 1.00005, 20001, OptionType::Put}})};
  write(day, path());
  auto opened = open(path());
  ASSERT_TRUE(opened.has_value() && opened->has_value());
  EXPECT_EQ((*opened)->meta.price_scale, std::nullopt);
  EXPECT_EQ((*opened)->file.find_column("bid", pq::ColumnType::Float64), 4u);
  EXPECT_EQ(column<double>(path(), 5), (std::vector<double>{1.00005}));
}

TEST_F(DayFile, AnEmptyDayIsAFileWithZeroRows) {
  write({}, path());
  auto opened = open(path());
  ASSERT_TRUE(opened.has_value() && opened->has_value());
  const Day& day = **opened;
  EXPECT_EQ(day.meta.bars, 0u);
  EXPECT_EQ(day.meta.quotes, 0u);
  EXPECT_EQ(day.meta.price_scale, 100);
  EXPECT_EQ(day.file.num_rows(), 0u);
  EXPECT_EQ(day.file.find_column("ask", pq::ColumnType::Int32), 5u);
  EXPECT_EQ(day.file.key_values().size(), 2u);
}

TEST_F(DayFile, DuckDbReadsTheColumnsAndTheMetadata) {
  const std::vector<Snapshot> day = store::test::random_day(20000, 30, 40, 11);
  write(day, path());
  const std::filesystem::path rows = dir_.path() / "rows.csv", kv = dir_.path() / "kv.csv";
  auto ran = testing_support::run_node(
      "duckdb.mjs",
      {"run",
       "COPY (SELECT minute_et, expiry, strike, is_call, bid, ask, spot FROM read_parquet('" +
           path().string() + "')) TO '" + rows.string() + "' (HEADER false)",
       "COPY (SELECT decode(key), typeof(minute_et) FROM parquet_kv_metadata('" + path().string() +
           "'), (SELECT minute_et FROM read_parquet('" + path().string() + "') LIMIT 1)) TO '" +
           kv.string() + "' (HEADER false)"});
  ASSERT_TRUE(ran.has_value()) << ran.error();

  // DuckDB's rows against the values we wrote, doubles compared by their bits.
  const std::vector<Snapshot> sorted = store::test::as_read_back(day);
  std::istringstream lines(read_file(rows));
  std::string line;
  std::size_t n = 0;
  // File order is contract-major: rebuild it from the bars read back.
  struct Row {
    std::tuple<std::int32_t, std::uint64_t, bool, std::uint16_t> key;
    const Snapshot* bar;
    const Quote* quote;
  };
  std::vector<Row> want;
  for (const Snapshot& s : sorted) {
    for (const Quote& q : s.quotes) {
      want.push_back({{q.expiry, std::bit_cast<std::uint64_t>(q.strike),
                       q.right == OptionType::Call, s.time.minute_et},
                      &s,
                      &q});
    }
  }
  std::ranges::sort(want, {}, &Row::key);
  while (std::getline(lines, line)) {
    ASSERT_LT(n, want.size());
    const Row& w = want[n++];
    std::istringstream fields(line);
    std::string f[7];
    for (std::string& field : f) std::getline(fields, field, ',');
    EXPECT_EQ(std::stoi(f[0]), w.bar->time.minute_et) << line;
    EXPECT_EQ(std::stoi(f[1]), w.quote->expiry) << line;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(std::stod(f[2])),
              std::bit_cast<std::uint64_t>(w.quote->strike))
        << line;
    EXPECT_EQ(f[3], w.quote->right == OptionType::Call ? "true" : "false") << line;
    const auto bid = scaled_price(w.quote->bid, 100), ask = scaled_price(w.quote->ask, 100);
    EXPECT_EQ(std::stoll(f[4]), bid) << line;
    EXPECT_EQ(std::stoll(f[5]), ask - bid) << line;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(std::stod(f[6])),
              std::bit_cast<std::uint64_t>(w.bar->spot))
        << line;
  }
  EXPECT_EQ(n, want.size());
  EXPECT_EQ(read_file(kv), "quandrel.day,USMALLINT\nARROW:schema,USMALLINT\n");
}

TEST_F(DayFile, OpenAnswersNothingForMissingDamagedAndForeignFiles) {
  EXPECT_EQ(open(path()), std::nullopt);

  write(store::test::random_day(20000, 3, 4, 1), path("good.parquet"));
  const std::string good = read_file(path("good.parquet"));
  const DayMeta current = meta_for({});
  const std::string current_text = platform::json::to_text(current);
  DayMeta earlier = current;
  earlier.format_version = 2;
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    bool deleted;
  } cases[] = {
      {"not parquet", [](auto& p) { write_bytes(p, "these are not the bytes of a day file"); },
       true},
      {"truncated", [&](auto& p) { write_bytes(p, good.substr(0, good.size() - 9)); }, true},
      {"bad magic", [&](auto& p) { write_bytes(p, good.substr(0, good.size() - 1) + "X"); }, true},
      {"no metadata", [](auto& p) { write_foreign(p, {}); }, true},
      {"other keys",
       [](auto& p) {
         write_foreign(p, {{"quandrel.dayx", "{}"}});
       },
       true},
      {"no value",
       [](auto& p) {
         write_foreign(p, {{"quandrel.day", std::nullopt}});
       },
       true},
      {"not json",
       [](auto& p) {
         write_foreign(p, {{"quandrel.day", "{format_version:3"}});
       },
       true},
      {"v3 missing members",
       [](auto& p) {
         write_foreign(p, {{"quandrel.day", R"({"format_version":3})"}});
       },
       true},
      {"version 4",
       [](auto& p) {
         write_foreign(p, {{"quandrel.day", R"({"format_version":4,"x":[]})"}});
       },
       false},
      // An earlier version is no damage, whatever its record holds, and no day to load.
      {"v2 of another shape",
       [](auto& p) {
         write_foreign(p, {{"quandrel.day", R"({"format_version":2})"}});
       },
       false},
      {"v2",
       [&](auto& p) {
         write_foreign(p, {{"quandrel.day", platform::json::to_text(earlier)}});
       },
       false},
  };
  for (const Case& c : cases) {
    const std::filesystem::path p = path("20240301.parquet");
    c.make(p);
    auto opened = open(p);
    ASSERT_TRUE(opened.has_value()) << c.name << ": " << platform::json::to_text(opened.error());
    EXPECT_EQ(*opened, std::nullopt) << c.name;
    EXPECT_EQ(std::filesystem::exists(p), !c.deleted) << c.name;
    std::filesystem::remove(p);
  }
  // A foreign file whose entry is a record of this version is used as it is.
  write_foreign(path("20240302.parquet"), {{"quandrel.day", " " + current_text + "\n"}});
  auto foreign = open(path("20240302.parquet"));
  ASSERT_TRUE(foreign.has_value() && foreign->has_value());
  EXPECT_EQ((*foreign)->meta, current);
  // A day of the earlier version is opened for counting only, and stays.
  write_foreign(path("20240303.parquet"), {{"quandrel.day", platform::json::to_text(earlier)}});
  auto counted = open(path("20240303.parquet"), Formats::Earlier);
  ASSERT_TRUE(counted.has_value() && counted->has_value());
  EXPECT_EQ((*counted)->meta, earlier);
  EXPECT_EQ(open(path("20240303.parquet")), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(path("20240303.parquet")));
}

TEST_F(DayFile, AFailingReadIsAnIoErrorAndTheFileStays) {
  // Reading a directory fails in the system (EISDIR), as a failing disk does (EIO).
  std::filesystem::create_directory(path());
  auto opened = open(path());
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), StoreError::io(path(), EISDIR));
  EXPECT_TRUE(std::filesystem::is_directory(path()));
}

// Leftover temporary files of the day (a killed writer's, in this naming or the one of
// earlier versions) change nothing for open and write, and no write touches them.
TEST_F(DayFile, ALeftoverTemporaryFileChangesNothing) {
  const auto day = store::test::random_day(20000, 5, 6, 2);
  write(day, path());
  write_bytes(path("20240229.0123456789abcdef.writing"), "half a file");
  write_bytes(path("20240229.writing"), "half a file");
  auto opened = open(path());
  ASSERT_TRUE(opened.has_value() && opened->has_value());
  EXPECT_EQ((*opened)->meta.quotes, store::test::quote_count(day));
  write(day, path());
  EXPECT_EQ(read_file(path("20240229.0123456789abcdef.writing")), "half a file");
  EXPECT_EQ(read_file(path("20240229.writing")), "half a file");
}

// Whatever stands at a name a temporary file may have (left by a killed write of an
// earlier version, or by anyone) is never opened: a FIFO would keep the write waiting for
// ever, and a link would be written through and leave the day a link to someone's file.
// The writer's file is its own. Nothing outside the series folder changes.
TEST_F(DayFile, WhatStandsAtATemporaryNameIsNeverOpened) {
  const auto old_day = store::test::random_day(20000, 2, 3, 17);
  const auto day = store::test::random_day(20000, 4, 3, 18);
  const testing_support::TempDir outside;
  const fs::path user_file = outside.path() / "notes.txt";
  const fs::path user_fifo = outside.path() / "fifo";
  ASSERT_EQ(::mkfifo(user_fifo.c_str(), 0600), 0);
  const fs::path temporary = path("20240229.writing");
  const std::string written = std::to_string(day.size()) + " bars";
  const std::pair<const char*, std::function<void()>> leftovers[] = {
      {"file", [&] { write_bytes(temporary, "half a file"); }},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(temporary.c_str(), 0600), 0); }},
      {"link to a file", [&] { fs::create_symlink(user_file, temporary); }},
      {"link to a FIFO", [&] { fs::create_symlink(user_fifo, temporary); }},
      {"dangling link", [&] { fs::create_symlink(outside.path() / "none", temporary); }},
      {"directory", [&] { fs::create_directories(temporary / "inside"); }},
  };
  for (const auto& [name, make] : leftovers) {
    fs::remove_all(temporary);  // whatever a case before left
    write(old_day, path());
    write_bytes(user_file, "a user's own 40 bytes, not to be written");
    make();
    const std::string answer = in_guarded_child([&] {
      auto w = write_day(path(), meta_for(day), refs(day));
      return w ? opened_text(path()) : platform::json::to_text(w.error());
    });
    EXPECT_EQ(answer, written) << name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path()))) << name;
    EXPECT_TRUE(fs::exists(fs::symlink_status(temporary))) << name;
    EXPECT_EQ(temporaries_in(dir_.path()), 1u) << name;  // what stood there, alone
    EXPECT_EQ(read_file(user_file), "a user's own 40 bytes, not to be written") << name;
    EXPECT_EQ(fs::status(user_fifo).type(), fs::file_type::fifo) << name;
  }
}

// A write that fails on the way removes its temporary file and leaves the old day: the
// file-size limit cuts it short on every machine, a full tmpfs where one can be mounted
// (as root, or in a user namespace of the test's own).
TEST_F(DayFile, AWriteOnAFullFileSystemLeavesNoTemporaryFile) {
  const auto old_day = store::test::random_day(20000, 2, 3, 19);
  const auto big_day = store::test::random_day(20000, 390, 60, 20);  // about 300 KiB
  const std::string answer = in_guarded_child([&] {
    std::string out;
    ::signal(SIGXFSZ, SIG_IGN);
    write(old_day, path());
    const rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto w = write_day(path(), meta_for(big_day), refs(big_day));
    out += (w ? std::string("written") : error_shape(w.error())) + ", " + opened_text(path()) +
           (temporaries_in(dir_.path()) > 0 ? ", left" : ", none") + "\n";
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &none);

    const fs::path small = dir_.path() / "small";
    fs::create_directory(small);
    if (std::string refused = testing_support::mount_small_tmpfs(small, 64 * 1024);
        !refused.empty()) {
      return out + "no tmpfs";
    }
    const fs::path day_path = small / "20240229.parquet";
    auto old = write_day(day_path, meta_for(old_day), refs(old_day));
    if (!old) return out + "the old day was not written";
    for (int turn = 0; turn < 3; ++turn) {
      w = write_day(day_path, meta_for(big_day), refs(big_day));
      out += (w ? std::string("written") : error_shape(w.error())) + ", " + opened_text(day_path) +
             (temporaries_in(small) > 0 ? ", left" : ", none") + "\n";
    }
    return out;
  });
  const std::string kept = std::to_string(old_day.size()) + " bars, none\n";
  const std::string too_large =
      error_shape(StoreError::io(path("20240229.<token>.writing"), EFBIG)) + ", " + kept;
  if (answer.ends_with("no tmpfs")) {
    EXPECT_EQ(answer, too_large + "no tmpfs");
    GTEST_SKIP() << "no small tmpfs can be mounted here; the file-size limit stood for it";
  }
  const std::string full =
      error_shape(StoreError::io(dir_.path() / "small" / "20240229.<token>.writing", ENOSPC)) +
      ", " + kept;
  EXPECT_EQ(answer, too_large + full + full + full);
}

TEST_F(DayFile, AFailedWriteLeavesTheOldFile) {
  const auto old_day = store::test::random_day(20000, 5, 6, 3);
  write(old_day, path());
  const std::string old_bytes = read_file(path());
  const auto new_day = store::test::random_day(20000, 6, 6, 4);

  // The temporary file cannot be created: no descriptor is left to the process.
  const std::string refused = in_guarded_child([&] {
    const int lowest_free = ::dup(0);
    ::close(lowest_free);
    const rlimit limit{static_cast<rlim_t>(lowest_free), static_cast<rlim_t>(lowest_free)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    auto w = write_day(path(), meta_for(new_day), refs(new_day));
    return w ? std::string("written") : error_shape(w.error());
  });
  EXPECT_EQ(refused, error_shape(StoreError::io(path("20240229.<token>.writing"), EMFILE)));
  EXPECT_EQ(read_file(path()), old_bytes);
  EXPECT_EQ(temporaries_in(dir_.path()), 0u);

  // The final rename keeps failing (the target is a folder that is not empty); the
  // temporary file goes.
  std::filesystem::create_directories(path("20240301.parquet") / "x");
  auto w = write_day(path("20240301.parquet"), meta_for(new_day), refs(new_day));
  ASSERT_FALSE(w.has_value());
  const auto& io = std::get<IoError>(w.error());
  EXPECT_EQ(io.path, path_text(path("20240301.parquet")));
  EXPECT_EQ(temporaries_in(dir_.path()), 0u);
}

TEST_F(DayFile, ADamagedFileReplacedWhileOpeningIsNotDeleted) {
  // A usage report opens a damaged day while a load renames a fresh day onto it: the fresh
  // day must survive whichever comes first.
  const auto day = store::test::random_day(20000, 3, 4, 5);
  const std::filesystem::path fresh = path("fresh.parquet");
  for (int round = 0; round < 50; ++round) {
    write_bytes(path(), "damaged");
    write(day, fresh);
    std::thread writer([&] { std::filesystem::rename(fresh, path()); });
    auto opened = open(path());
    writer.join();
    ASSERT_TRUE(opened.has_value());
    ASSERT_TRUE(std::filesystem::exists(path())) << "round " << round;
    auto again = open(path());
    ASSERT_TRUE(again.has_value() && again->has_value()) << "round " << round;
  }
}

// A FIFO would keep a reader waiting for a writer for ever, /dev/zero would never end: a
// day's path of the wrong kind is an `io` error at once, and stays as it is.
TEST_F(DayFile, APathOfTheWrongKindIsRefusedAtOnceAndStays) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  for (const OddPath& odd : odd_paths(path("fifo"))) {
    odd.make(path());
    EXPECT_EQ(in_guarded_child([&] { return opened_text(path()); }),
              platform::json::to_text(StoreError::io(path(), odd.error)))
        << odd.name;
    EXPECT_TRUE(fs::exists(fs::symlink_status(path()))) << odd.name;
    fs::remove(path());
  }
}

// A "<day>.discarding" of the wrong kind is none that a discard left: it is reported, never
// waited on, and never keeps a good day from being read.
TEST_F(DayFile, ALeftoverOfTheWrongKindIsReportedAndNeverStandsInTheWayOfAGoodDay) {
  const auto day = store::test::random_day(20000, 3, 4, 12);
  const fs::path aside = path("20240229.discarding");
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  for (const OddPath& odd : odd_paths(path("fifo"))) {
    odd.make(aside);
    const std::string refused = platform::json::to_text(StoreError::io(aside, odd.error));
    const std::string answers = in_guarded_child([&] {
      std::string out = opened_text(path()) + "\n";  // no day
      write_bytes(path(), "damaged");
      out += opened_text(path()) + (fs::exists(path()) ? ", kept" : ", deleted") + "\n";
      auto written = write_day(path(), meta_for(day), refs(day));
      out += (written ? opened_text(path()) : "not written") + "\n";
      auto settled = settle_leftover(aside);
      out += settled ? "settled" : platform::json::to_text(settled.error());
      return out;
    });
    EXPECT_EQ(answers, refused + "\n" + refused + ", kept\n" + std::to_string(day.size()) +
                           " bars\n" + refused)
        << odd.name;
    EXPECT_TRUE(fs::exists(fs::symlink_status(aside))) << odd.name;
    fs::remove(aside);
    fs::remove(path());
  }
}

// A damaged file's numbers (device, inode) name it only while it exists: ext4 gives a
// freed inode's number to the next file made. Two writers replace the damaged day between
// its judging and its discard, the second writer's file made after the damaged one is
// gone from the path; the discard must spare that file, so the judged file is held open.
TEST_F(DayFile, ADiscardRemovesOnlyTheFileItJudged) {
  const auto first = store::test::random_day(20000, 3, 4, 13);
  const auto second = store::test::random_day(20000, 5, 4, 14);
  for (int round = 0; round < 20; ++round) {
    write_bytes(path(), "damaged");
    auto judged = judge(path());
    ASSERT_TRUE(judged.has_value() && judged->has_value());
    ASSERT_EQ((*judged)->verdict, Verdict::Damaged);
    write(first, path());
    write(second, path());
    auto gone = discard_if_seen(path(), (*judged)->identity);
    ASSERT_TRUE(gone.has_value()) << platform::json::to_text(gone.error());
    EXPECT_FALSE(*gone) << "round " << round;
    EXPECT_EQ(opened_text(path()), std::to_string(second.size()) + " bars") << "round " << round;
  }
}

// A discard that finds a newer day at the path moves it aside and back; an open meanwhile
// finds the path empty, and waits for the discard instead of answering no day.
TEST_F(DayFile, ADayMovedAsideForAMomentIsWaitedForNotAnsweredMissing) {
  const auto day = store::test::random_day(20000, 3, 4, 15);
  write(day, path());
  std::string answer;
  std::atomic<bool> done = false;
  {
    std::optional<MoveHold> hold(std::in_place);
    fs::rename(path(), aside_path(path()));
    std::thread reader([&] {
      answer = opened_text(path());
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done);
    fs::rename(aside_path(path()), path());
    hold.reset();
    reader.join();
  }
  EXPECT_EQ(answer, std::to_string(day.size()) + " bars");
}

// A listing must not overlap a move: one that a move began or ended during is taken again,
// with the moves kept waiting. The moves are made inside the first listing, as a discard
// on another thread might make them between its reads of the folder.
TEST_F(DayFile, AListingThatAMoveOverlapsIsTakenAgainBetweenMoves) {
  write(store::test::random_day(20000, 3, 4, 16), path());
  std::optional<std::thread> ending;
  const std::pair<const char*, std::function<void()>> overlaps[] = {
      {"aside and back",
       [&] {
         const MoveHold hold;
         fs::rename(path(), aside_path(path()));
         fs::rename(aside_path(path()), path());
       }},
      {"a leftover put back",
       [&] {
         const MoveHold hold;
         fs::rename(path(), aside_path(path()));
         ASSERT_TRUE(settle_locked(aside_path(path()), path()));
       }},
      {"still under way when the listing ends",
       [&] {
         std::atomic<bool> held = false;
         ending.emplace([&held] {
           const MoveHold hold;
           held = true;
           std::this_thread::sleep_for(std::chrono::milliseconds(20));
         });
         while (!held) std::this_thread::yield();
       }},
  };
  for (const auto& [name, move] : overlaps) {
    int calls = 0;
    bool found = false;  // by the listing answered
    without_moves([&] {
      if (++calls == 1) move();
      found = fs::exists(path());
    });
    if (ending) ending->join();
    ending.reset();
    EXPECT_EQ(calls, 2) << name;
    EXPECT_TRUE(found) << name;
  }
  // With no move at all the first listing is the answer.
  int calls = 0;
  without_moves([&] { ++calls; });
  EXPECT_EQ(calls, 1);
}

// A process killed between discard's two renames leaves the day under "<day>.discarding",
// with nothing (or a newer day) at its path. The next open of the day settles it: a sound
// day goes back when the path is free, anything else is deleted.
TEST_F(DayFile, OpenSettlesWhatAKilledDiscardLeftAside) {
  const auto fresh = store::test::random_day(20000, 3, 4, 6);
  const auto newer = store::test::random_day(20000, 4, 4, 7);
  const std::filesystem::path aside = path("20240229.discarding");

  write(fresh, aside);
  auto opened = open(path());
  ASSERT_TRUE(opened.has_value() && opened->has_value());
  EXPECT_EQ((*opened)->meta.bars, fresh.size());
  EXPECT_FALSE(std::filesystem::exists(aside));

  write(fresh, aside);
  write(newer, path());
  opened = open(path());
  ASSERT_TRUE(opened.has_value() && opened->has_value());
  EXPECT_EQ((*opened)->meta.bars, newer.size());  // the newer day wins
  EXPECT_FALSE(std::filesystem::exists(aside));

  write_bytes(aside, "damaged");
  std::filesystem::remove(path());
  EXPECT_EQ(open(path()), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(aside));
  EXPECT_FALSE(std::filesystem::exists(path()));
}

TEST_F(DayFile, LeftoverNamesAndTheirSettling) {
  for (const char* name : {"20240229.discarding", "20240229.4242-7.discarding"}) {
    EXPECT_TRUE(is_leftover_name(name)) << name;
  }
  for (const char* name : {".discarding", "20240229.parquet", "20240229.discarding.x", "x"}) {
    EXPECT_FALSE(is_leftover_name(name)) << name;
  }
  // The name an earlier version gave goes back to the day's own name.
  const auto fresh = store::test::random_day(20000, 3, 4, 8);
  write(fresh, path("20240229.4242-7.discarding"));
  ASSERT_TRUE(settle_leftover(path("20240229.4242-7.discarding")));
  EXPECT_FALSE(std::filesystem::exists(path("20240229.4242-7.discarding")));
  auto opened = open(path());
  ASSERT_TRUE(opened.has_value() && opened->has_value());
  EXPECT_EQ((*opened)->meta.bars, fresh.size());
  EXPECT_TRUE(settle_leftover(path("gone.discarding")));  // already settled: no error
}

// A day whose rows turn out damaged is discarded like a damaged footer; a newer day that a
// writer has put in its place meanwhile stays.
TEST_F(DayFile, DiscardDamagedSparesANewerDay) {
  const auto day = store::test::random_day(20000, 3, 4, 9);
  write(day, path());
  auto opened = open(path());
  ASSERT_TRUE(opened.has_value() && opened->has_value());
  ASSERT_TRUE(discard_damaged(path(), **opened));
  EXPECT_FALSE(std::filesystem::exists(path()));

  write(day, path());
  opened = open(path());
  ASSERT_TRUE(opened.has_value() && opened->has_value());
  write(store::test::random_day(20000, 4, 4, 10), path());  // renamed over the opened one
  ASSERT_TRUE(discard_damaged(path(), **opened));
  EXPECT_TRUE(std::filesystem::exists(path()));
  EXPECT_FALSE(std::filesystem::exists(path("20240229.discarding")));
}

}  // namespace
}  // namespace store::day
