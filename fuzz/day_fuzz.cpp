// Fuzz target of the day files: any bytes as a day file of the cache, opened and read
// back through the store (store::day::open, then the read of its rows). A read answers
// the day's snapshots, each dated the day and holding a quote, minutes ascending, or an
// error; a day that fails as damaged (`format`) is discarded, so its file is gone after.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <variant>

#include "fuzz/driver.h"
#include "store/store.h"

namespace {

constexpr engine::market::DayNumber kDay = 19790;  // 2024-03-08

// A folder of this process's own under TMPDIR, made once and removed at exit (the fuzz
// script points TMPDIR into the build tree, where what a killed run leaves stays out of
// the way).
class Scratch {
 public:
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quandrel-fuzz-day.XXXXXX";
    fuzz::check(mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

const std::filesystem::path& scratch() {
  static const Scratch dir;
  return dir.path();
}

}  // namespace

void fuzz::fuzz_one(std::span<const std::uint8_t> input) {
  const store::DayPath day{.day = kDay, .path = scratch() / "2024-03-08.parquet"};
  {
    std::ofstream out(day.path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(input.data()),
              static_cast<std::streamsize>(input.size()));
    fuzz::check(static_cast<bool>(out.flush()), "the input can be written to a file");
  }
  const store::Store cache(scratch());
  const store::ReadNeed need{
      .need = {.max_dte = 100000, .session_start_minute = 0, .session_end_minute = 1439}};
  const auto read = cache.read_range_at({&day, 1}, need);
  if (!read) {
    fuzz::check(!std::holds_alternative<store::KeyError>(read.error()), "no key error");
    if (std::holds_alternative<store::FormatError>(read.error()))
      fuzz::check(!std::filesystem::exists(day.path), "a damaged day is discarded");
    return;
  }
  fuzz::check(read->size() == 1, "one answer per day");
  const engine::market::Snapshot* previous = nullptr;
  for (const engine::market::Snapshot& s : read->front()) {
    fuzz::check(s.time.date == kDay, "a snapshot is dated its day");
    fuzz::check(!s.quotes.empty(), "a snapshot holds a quote");
    fuzz::check(!previous || previous->time.minute_et < s.time.minute_et, "minutes ascend");
    previous = &s;
  }
}
