#include "app/jsonfile/read_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "testing/child_process.h"
#include "testing/temp_dir.h"

namespace quandrel_lib::jsonfile {
namespace {

namespace fs = std::filesystem;

std::string answer_of(const std::expected<std::optional<std::string>, std::string>& read) {
  if (!read) return "error: " + read.error();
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
                return answer_of(read_file(target));
              }),
              c.answer)
        << c.name;
    fs::remove(target);
  }
  EXPECT_EQ(answer_of(read_file(dir.path() / "gone" / "strategies.json")), "nothing");
}

}  // namespace
}  // namespace quandrel_lib::jsonfile
