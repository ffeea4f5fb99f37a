#include "store/day/temporary_file.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace store::day {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file_text;

class Temporary : public ::testing::Test {
 protected:
  testing_support::TempDir dir_;
  const fs::path target_ = dir_.path() / "20240229.parquet";
  const fs::path temporary_ = dir_.path() / "20240229.writing";
};

bool write_text(int fd, const std::string& text) {
  const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && whole;
}

TEST_F(Temporary, IsRemovedUnlessMovedOntoItsTarget) {
  {
    auto file = TemporaryFile::create(temporary_, 0600);
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE(write_text(file->release_descriptor(), "abandoned"));
    EXPECT_TRUE(fs::exists(temporary_));
  }
  EXPECT_FALSE(fs::exists(temporary_));
  {
    auto file = TemporaryFile::create(temporary_, 0600);
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE(write_text(file->release_descriptor(), "kept"));
    // A failed rename (into a folder that does not exist) is no move.
    EXPECT_EQ(file->move_onto(dir_.path() / "none" / "x"), std::unexpected(ENOENT));
    ASSERT_TRUE(file->move_onto(target_));
  }
  EXPECT_EQ(read_file_text(target_), "kept");
  EXPECT_FALSE(fs::exists(temporary_));
}

// A link planted between the removal of what was there and the creation is never written
// through: the creation is exclusive and follows no link. Another thread keeps planting one.
TEST_F(Temporary, ALinkPlantedDuringCreationIsNeverFollowed) {
  const fs::path victim = dir_.path() / "victim";
  std::ofstream(victim) << "keep me";
  std::atomic<bool> stop = false;
  std::thread planter([&] {
    while (!stop) ::symlink(victim.c_str(), temporary_.c_str());
  });
  for (int i = 0; i < 2000; ++i) {
    auto file = TemporaryFile::create(temporary_, 0600);
    // A failed check must not end the test while the planter still runs.
    if (file) {
      EXPECT_TRUE(write_text(file->release_descriptor(), "planted?"));
    } else {
      EXPECT_EQ(file.error(), EEXIST);
    }
  }
  stop = true;
  planter.join();
  EXPECT_EQ(read_file_text(victim), "keep me");
}

}  // namespace
}  // namespace store::day
