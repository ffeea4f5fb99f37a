#include "app/jsonfile/read_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "testing/child_process.h"
#include "testing/file_text.h"
#include "testing/peak_memory.h"
#include "testing/temp_dir.h"

namespace quandrel_lib::jsonfile {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kLimit = 1024;

std::string answer_of(const std::expected<std::optional<std::string>, ReadError>& read) {
  if (!read) {
    if (const auto* text = std::get_if<std::string>(&read.error())) return "error: " + *text;
    const auto& large = std::get<FileTooLarge>(read.error());
    return "too large: " + std::to_string(large.size) + " of " + std::to_string(large.limit);
  }
  return *read ? "text: " + **read : "nothing";
}

// Each answer comes from a child process with an alarm: a reader that waited on a FIFO or
// read a device without end would hang the test otherwise.
TEST(ReadFile, OnlyARegularFileIsReadAndNothingElseIsWaitedOn) {
  testing_support::TempDir dir;
  const fs::path target = dir.path() / "strategies.json";
  const fs::path fifo = dir.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string answer;
  } cases[] = {
      {"missing", [] {}, "nothing"},
      {"a file", [&] { std::ofstream(target) << "[]"; }, "text: []"},
      {"an empty file", [&] { std::ofstream{target}; }, "text: "},
      {"a directory", [&] { fs::create_directory(target); }, "error: Is a directory (os error 21)"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0); },
       "error: Invalid argument (os error 22)"},
      {"a link to a FIFO", [&] { fs::create_symlink(fifo, target); },
       "error: Invalid argument (os error 22)"},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", target); },
       "error: Invalid argument (os error 22)"},
  };
  for (const Case& c : cases) {
    c.make();
    EXPECT_EQ(testing_support::in_child([&] {
                ::alarm(10);
                return answer_of(read_file(target, kLimit));
              }),
              c.answer)
        << c.name;
    fs::remove(target);
  }
  EXPECT_EQ(answer_of(read_file(dir.path() / "gone" / "strategies.json", kLimit)), "nothing");
}

TEST(ReadFile, AFileLargerThanTheBoundIsRefusedAndLeftAsItIs) {
  testing_support::TempDir dir;
  const fs::path target = dir.path() / "strategies.json";
  const struct {
    std::string text;
    std::string answer;
  } cases[] = {
      {"[1]", "text: [1]"},
      {"[12]", "text: [12]"},
      {"[123]", "too large: 5 of 4"},
  };
  for (const auto& c : cases) {
    testing_support::write_file_text(target, c.text);
    EXPECT_EQ(answer_of(read_file(target, 4)), c.answer) << c.text;
    EXPECT_EQ(testing_support::read_file_text(target), c.text);
  }
  // A file whose size says nothing (the system's own files read as 0 bytes) is read no
  // further than one byte past the bound.
  EXPECT_EQ(answer_of(read_file("/proc/self/maps", 100)), "too large: 101 of 100");
}

// A sparse file of 1 GiB costs nothing to make; reading it whole would cost 1 GiB.
TEST(ReadFile, AOneGibFileIsRefusedInBoundedMemory) {
  testing_support::TempDir dir;
  const fs::path target = dir.path() / "strategies.json";
  constexpr std::uint64_t kGib = std::uint64_t{1} << 30, kLibraryBound = std::uint64_t{64} << 20;
  testing_support::write_sparse_file(target, kGib);
  std::string answer;
  const auto growth =
      testing_support::peak_growth([&] { answer = answer_of(read_file(target, kLibraryBound)); });
  EXPECT_EQ(answer, "too large: " + std::to_string(kGib) + " of " + std::to_string(kLibraryBound));
  ASSERT_TRUE(growth) << "no peak memory figures here";
  EXPECT_LT(*growth, std::uint64_t{16} << 20);
  EXPECT_EQ(fs::file_size(target), kGib);
}

}  // namespace
}  // namespace quandrel_lib::jsonfile
