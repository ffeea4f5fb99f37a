#include "store/day/temporary_file.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace store::day {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file_text;

bool write_text(int fd, const std::string& text) {
  const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && whole;
}

// The names in `dir`, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  return names;
}

constexpr std::chrono::seconds kOld{2 * 3600};

class Temporary : public ::testing::Test {
 protected:
  testing_support::TempDir dir_;
  const fs::path target_ = dir_.path() / "20240229.parquet";
};

TEST_F(Temporary, IsTheWritersOwnAndRemovedUnlessMovedOntoItsTarget) {
  {
    auto file = TemporaryFile::create(target_, "writing", 0600);
    ASSERT_TRUE(file.has_value()) << file.error().error;
    const std::string name = file->path().filename().string();
    EXPECT_EQ(temporary_stem(name, "writing"), "20240229") << name;
    EXPECT_EQ(name.size(), std::string_view("20240229.0123456789abcdef.writing").size()) << name;
    EXPECT_EQ(file->path().parent_path(), dir_.path());
    ASSERT_TRUE(write_text(file->release_descriptor(), "abandoned"));
    EXPECT_EQ(names_in(dir_.path()).size(), 1u);
  }
  EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{});

  // Two writers of one target at once each have a file, and each move succeeds: the last
  // one moved is the target.
  auto first = TemporaryFile::create(target_, "writing", 0600);
  auto second = TemporaryFile::create(target_, "writing", 0600);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->path(), second->path());
  ASSERT_TRUE(write_text(first->release_descriptor(), "first"));
  ASSERT_TRUE(write_text(second->release_descriptor(), "second"));
  // A failed rename (into a folder that does not exist) is no move.
  EXPECT_EQ(first->move_onto(dir_.path() / "none" / "x"), std::unexpected(ENOENT));
  ASSERT_TRUE(second->move_onto(target_));
  ASSERT_TRUE(first->move_onto(target_));
  EXPECT_EQ(read_file_text(target_), "first");
  EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"20240229.parquet"});

  EXPECT_EQ(TemporaryFile::create(dir_.path() / "none" / "x.json", "saving", 0600).error().error,
            ENOENT);
}

TEST(TemporaryStem, NamesTheTargetOfATemporaryFile) {
  const std::pair<const char*, std::optional<std::string_view>> cases[] = {
      {"20240229.0123456789abcdef.writing", "20240229"},
      {"20240229.writing", "20240229"},  // as earlier versions named it
      {"strategies.fedcba9876543210.saving", "strategies"},
      {"a.b.0123456789abcdef.saving", "a.b"},
      {"a.b.saving", "a.b"},
      {"20240229.parquet", std::nullopt},
      {"20240229.0123456789abcdef.writingx", std::nullopt},
      {"20240229writing", std::nullopt},
      {".writing", std::nullopt},
      {".0123456789abcdef.writing", std::nullopt},
      {"writing", std::nullopt},
  };
  for (const auto& [name, stem] : cases) {
    const std::string_view extension =
        std::string_view(name).ends_with("saving") ? "saving" : "writing";
    EXPECT_EQ(temporary_stem(name, extension), stem) << name;
  }
}

// A leftover goes only when it is old and unheld, and only when it is a regular file: a
// directory, a link (and what it leads to) and a FIFO stay.
TEST_F(Temporary, ASweepTakesOnlyOldUnheldFiles) {
  const testing_support::TempDir outside;
  const fs::path victim = outside.path() / "notes.txt";
  testing_support::write_file_text(victim, "a user's file");
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::chrono::seconds seconds_old;
    bool swept;
  } cases[] = {
      {"old file", [](auto& p) { testing_support::write_file_text(p, "half"); }, kOld, true},
      {"young file", [](auto& p) { testing_support::write_file_text(p, "half"); },
       std::chrono::seconds(60), false},
      {"directory", [](auto& p) { fs::create_directory(p); }, kOld, false},
      {"link", [&](auto& p) { fs::create_symlink(victim, p); }, kOld, false},
      {"FIFO", [](auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, kOld, false},
  };
  for (const auto& c : cases) {
    const fs::path path = dir_.path() / "20240229.0123456789abcdef.writing";
    c.make(path);
    ASSERT_TRUE(testing_support::set_age(path, c.seconds_old)) << c.name;
    EXPECT_EQ(sweep_leftover(path), c.swept) << c.name;
    EXPECT_EQ(fs::exists(fs::symlink_status(path)), !c.swept) << c.name;
    fs::remove_all(path);
  }
  EXPECT_EQ(read_file_text(victim), "a user's file");
  EXPECT_FALSE(sweep_leftover(dir_.path() / "nothing.writing"));

  // A live writer's file stays however old it looks, also to a sweep of its own process.
  auto live = TemporaryFile::create(target_, "writing", 0600);
  ASSERT_TRUE(live);
  ASSERT_TRUE(testing_support::set_age(live->path(), kOld));
  EXPECT_FALSE(sweep_leftover(live->path()));
  ASSERT_TRUE(write_text(live->release_descriptor(), "live"));
  ASSERT_TRUE(live->move_onto(target_));
  EXPECT_EQ(read_file_text(target_), "live");
}

// A writer in another process holds its file until that process ends; once it is killed,
// the file is a leftover and goes.
TEST_F(Temporary, AKilledWritersFileIsSweptAndALiveOnesIsNot) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    ::close(ready[0]);
    auto file = TemporaryFile::create(target_, "writing", 0600);
    if (!file) ::_exit(1);
    const std::string name = file->path().filename().string() + "\n";
    if (::write(ready[1], name.data(), name.size()) != static_cast<ssize_t>(name.size())) {
      ::_exit(2);
    }
    ::pause();  // writing for ever, until killed
    ::_exit(0);
  }
  ::close(ready[1]);
  std::string name;
  char c;
  while (::read(ready[0], &c, 1) == 1 && c != '\n') name += c;
  ::close(ready[0]);
  ASSERT_FALSE(name.empty());
  const fs::path path = dir_.path() / name;
  ASSERT_TRUE(testing_support::set_age(path, kOld));

  EXPECT_FALSE(sweep_leftover(path));
  EXPECT_TRUE(fs::exists(path));
  ::kill(writer, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(sweep_leftover(path));
  EXPECT_FALSE(fs::exists(path));
}

// A target's sweep takes its own old temporary files, in both namings, and nothing else.
TEST_F(Temporary, ATargetsSweepTakesItsOwnLeftoversAlone) {
  const fs::path target = dir_.path() / "strategies.json";
  const char* kept[] = {"data-settings.0123456789abcdef.saving", "data-settings.saving",
                        "strategies.json", "strategies.0123456789abcdef.writing",
                        "strategies.1111111111111111.saving"};
  for (const char* name : {"strategies.saving", "strategies.0123456789abcdef.saving",
                           "data-settings.0123456789abcdef.saving", "data-settings.saving",
                           "strategies.json", "strategies.0123456789abcdef.writing"}) {
    testing_support::write_file_text(dir_.path() / name, "x");
    ASSERT_TRUE(testing_support::set_age(dir_.path() / name, kOld));
  }
  testing_support::write_file_text(dir_.path() / "strategies.1111111111111111.saving", "x");
  sweep_leftovers(target, "saving");
  std::vector<std::string> want(std::begin(kept), std::end(kept));
  std::ranges::sort(want);
  EXPECT_EQ(names_in(dir_.path()), want);
}

}  // namespace
}  // namespace store::day
