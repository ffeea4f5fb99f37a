#include "app/jsonfile/owner_only.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <vector>

#include "store/day/temporary_file.h"
#include "testing/child_process.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quandrel_lib::jsonfile {
namespace {

namespace fs = std::filesystem;

using testing_support::read_file_text;

void put(const fs::path& path, const std::string& text, mode_t mode) {
  testing_support::write_file_text(path, text);
  ::chmod(path.c_str(), mode);
}

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Sets the file-creation mask for one test.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

// The temporary files of JSON writes in `dir`.
std::size_t temporaries_in(const fs::path& dir) {
  std::size_t n = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    n += store::day::temporary_stem(entry.path().filename().string(), "saving").has_value();
  }
  return n;
}

// Sets the modification time of `path` two hours into the past.
void make_old(const fs::path& path) {
  ASSERT_TRUE(testing_support::set_age(path, std::chrono::hours(2))) << path;
}

class OwnerOnly : public ::testing::Test {
 protected:
  testing_support::TempDir dir_;
  const fs::path target_ = dir_.path() / "strategies.json";
  // The one temporary name of earlier versions.
  const fs::path legacy_ = dir_.path() / "strategies.saving";
};

TEST_F(OwnerOnly, WritesExactlyTheTextAndLeavesNoTemporaryFile) {
  ASSERT_TRUE(write_owner_only(target_, "[]"));
  EXPECT_EQ(read_file_text(target_), "[]");
  EXPECT_EQ(temporaries_in(dir_.path()), 0u);

  ASSERT_TRUE(write_owner_only(target_, "[\n  1\n]"));
  EXPECT_EQ(read_file_text(target_), "[\n  1\n]");
}

TEST_F(OwnerOnly, TargetIsOwnerOnlyEvenOverWiderFiles) {
  const Umask open_mask(0);
  put(target_, "old", 0666);
  put(legacy_, "stale temporary text, longer than the new one", 0666);
  ASSERT_TRUE(write_owner_only(target_, "new"));
  EXPECT_EQ(read_file_text(target_), "new");
  EXPECT_EQ(mode_of(target_), 0600u);
}

// A write sweeps the leftover temporary files of its own target, in both namings, once
// they are old; a young one, and another target's, stay.
TEST_F(OwnerOnly, AWriteSweepsItsTargetsOldLeftovers) {
  const fs::path mine = dir_.path() / "strategies.0123456789abcdef.saving";
  const fs::path young = dir_.path() / "strategies.fedcba9876543210.saving";
  const fs::path others = dir_.path() / "data-settings.0123456789abcdef.saving";
  for (const fs::path& p : {mine, young, others, legacy_}) put(p, "half", 0600);
  for (const fs::path& p : {mine, others, legacy_}) make_old(p);
  ASSERT_TRUE(write_owner_only(target_, "[]"));
  EXPECT_FALSE(fs::exists(mine));
  EXPECT_FALSE(fs::exists(legacy_));
  EXPECT_TRUE(fs::exists(young));
  EXPECT_TRUE(fs::exists(others));
}

// Two processes writing one target at once: each has a temporary file of its own, so no
// write fails and the file is always one writer's whole text.
TEST_F(OwnerOnly, TwoProcessesWritingOneTargetEachSucceed) {
  const std::string texts[] = {std::string(5000, 'a'), std::string(3000, 'b')};
  ASSERT_TRUE(write_owner_only(target_, texts[0]));
  std::vector<std::function<std::string()>> writers;
  for (const std::string& text : texts) {
    writers.push_back([&] {
      int failed = 0;
      for (int i = 0; i < 100; ++i) failed += !write_owner_only(target_, text).has_value();
      return std::to_string(failed) + " failed";
    });
  }
  writers.push_back([&] {
    int torn = 0;
    for (int i = 0; i < 400; ++i) {
      const std::string now = read_file_text(target_);
      torn += now != texts[0] && now != texts[1];
    }
    return std::to_string(torn) + " torn";
  });
  EXPECT_EQ(testing_support::in_children(writers),
            (std::vector<std::string>{"0 failed", "0 failed", "0 torn"}));
  const std::string last = read_file_text(target_);
  EXPECT_TRUE(last == texts[0] || last == texts[1]);
  EXPECT_EQ(temporaries_in(dir_.path()), 0u);
}

TEST_F(OwnerOnly, CreatesMissingDirectories) {
  const Umask mask(022);
  const fs::path deep = dir_.path() / "a" / "b" / "c" / "data-settings.json";
  ASSERT_TRUE(write_owner_only(deep, "{}"));
  EXPECT_EQ(read_file_text(deep), "{}");
  EXPECT_EQ(mode_of(dir_.path() / "a"), 0755u);
  EXPECT_EQ(mode_of(dir_.path() / "a" / "b" / "c"), 0755u);
}

TEST_F(OwnerOnly, AStaleLinkAtATemporaryNameIsNeverFollowed) {
  const fs::path victim = dir_.path() / "victim";
  put(victim, "keep me", 0644);
  fs::create_symlink(victim, legacy_);
  make_old(legacy_);
  ASSERT_TRUE(write_owner_only(target_, "[]"));
  EXPECT_EQ(read_file_text(victim), "keep me");
  EXPECT_EQ(read_file_text(target_), "[]");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target_)));
}

TEST_F(OwnerOnly, FailuresBeforeTheRenameLeaveTheTargetAsItWas) {
  put(target_, "old", 0600);
  // No descriptor is left to the process for the temporary file.
  EXPECT_EQ(
      testing_support::in_child([&] {
        const int lowest_free = ::dup(0);
        ::close(lowest_free);
        const rlimit limit{static_cast<rlim_t>(lowest_free), static_cast<rlim_t>(lowest_free)};
        ::setrlimit(RLIMIT_NOFILE, &limit);
        auto written = write_owner_only(target_, "new");
        return written ? std::string("written") : written.error();
      }),
      "Too many open files (os error 24)");
  EXPECT_EQ(read_file_text(target_), "old");
  EXPECT_EQ(temporaries_in(dir_.path()), 0u);

  // A file where the parent directory should be.
  put(dir_.path() / "file", "", 0600);
  EXPECT_EQ(write_owner_only(dir_.path() / "file" / "strategies.json", "new"),
            std::unexpected("Not a directory (os error 20)"));
}

TEST_F(OwnerOnly, ADirectoryAtTheTargetIsTriedFiveTimes) {
  fs::create_directory(target_);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(write_owner_only(target_, "[]"), std::unexpected("Is a directory (os error 21)"));
  // Four pauses of 50, 100, 150 and 200 ms lie between the five renames.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(490));
  EXPECT_TRUE(fs::is_directory(target_));
  EXPECT_EQ(temporaries_in(dir_.path()), 0u);  // a failed write leaves no temporary file
}

// The system's text when the file system stops taking bytes part way, with the old file
// still whole. A file-size limit stands in for a full disk on every machine.
TEST_F(OwnerOnly, AWriteCutShortByAFileSizeLimitKeepsTheOldFile) {
  ASSERT_TRUE(write_owner_only(target_, "old"));
  const std::string answer = testing_support::in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto written = write_owner_only(target_, std::string(10000, 'x'));
    return written ? std::string("written") : written.error();
  });
  EXPECT_EQ(answer, "File too large (os error 27)");
  EXPECT_EQ(read_file_text(target_), "old");
  EXPECT_EQ(temporaries_in(dir_.path()), 0u);
}

TEST_F(OwnerOnly, AFullDiskKeepsTheOldFile) {
  const fs::path small = dir_.path() / "small";
  fs::create_directory(small);
  const std::string answer = testing_support::in_child([&] {
    if (std::string refused = testing_support::mount_small_tmpfs(small, 64 * 1024);
        !refused.empty()) {
      return "skip: " + refused;
    }
    const fs::path target = small / "strategies.json";
    if (!write_owner_only(target, "old")) return std::string("the old file was not written");
    auto written = write_owner_only(target, std::string(256 * 1024, 'x'));
    const std::string old = read_file_text(target);
    return (written ? std::string("written") : written.error()) + " / " + old +
           (temporaries_in(small) > 0 ? " / left" : " / none");
  });
  if (answer.starts_with("skip: ")) {
    GTEST_SKIP() << "no small tmpfs can be mounted here (" << answer.substr(6)
                 << "); the file-size limit test covers the failing write";
  }
  EXPECT_EQ(answer, "No space left on device (os error 28) / old / none");
}

}  // namespace
}  // namespace quandrel_lib::jsonfile
