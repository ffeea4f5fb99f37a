/*
 * Opens one path after another, each made as a different kind of file or link, and compares what
 * open_regular_file answers with the expected size or error number. Each open runs in a child
 * process under an alarm, so a wait on a FIFO ends the child instead of hanging the test.
 */
#include "platform/os/regular_file.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "testing/child_process.h"
#include "testing/temp_dir.h"

namespace platform::os {
namespace {

namespace fs = std::filesystem;

// What opening `path` answers: the file's size, or the error number.
std::string opened(const fs::path& path) {
  auto file = open_regular_file(path);
  // Answers are compared as text, so a failure shows the size or errno that was got instead of the
  // one expected.
  if (!file) return "errno " + std::to_string(file.error());
  return "size " + std::to_string(file->info.st_size);
}

TEST(RegularFile, OnlyARegularFileOpensAndNothingElseIsWaitedOn) {
  testing_support::TempDir dir;
  // These two are the targets that the link cases point at, and they stay in place for the whole
  // loop.
  const fs::path regular = dir.path() / "regular", fifo = dir.path() / "fifo";
  std::ofstream(regular) << "four";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string answer;
  } cases[] = {
      {"regular file", [&](auto& p) { fs::copy_file(regular, p); }, "size 4"},
      {"link to a regular file", [&](auto& p) { fs::create_symlink(regular, p); }, "size 4"},
      {"nothing", [](auto&) {}, "errno " + std::to_string(ENOENT)},
      {"directory", [](auto& p) { fs::create_directory(p); }, "errno " + std::to_string(EISDIR)},
      {"fifo", [](auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "errno " + std::to_string(EINVAL)},
      {"link to a fifo", [&](auto& p) { fs::create_symlink(fifo, p); },
       "errno " + std::to_string(EINVAL)},
      {"link to /dev/zero", [](auto& p) { fs::create_symlink("/dev/zero", p); },
       "errno " + std::to_string(EINVAL)},
  };
  // Every case builds the same path "case" and removes it at the end, so the next case starts from
  // an empty slot. The "nothing" case relies on this.
  for (const Case& c : cases) {
    const fs::path path = dir.path() / "case";
    c.make(path);
    // A FIFO opened for reading would wait for a writer for ever: the alarm ends the child.
    EXPECT_EQ(testing_support::in_child([&] {
                ::alarm(10);
                return opened(path);
              }),
              c.answer)
        << c.name;
    fs::remove(path);
  }
}

}  // namespace
}  // namespace platform::os
