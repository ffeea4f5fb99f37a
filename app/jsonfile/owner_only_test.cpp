#include "app/jsonfile/owner_only.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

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

class OwnerOnly : public ::testing::Test {
 protected:
  testing_support::TempDir dir_;
  const fs::path target_ = dir_.path() / "strategies.json";
  const fs::path temporary_ = dir_.path() / "strategies.saving";
};

TEST(TemporaryPath, ReplacesOrAddsTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/data/strategies.json", "/data/strategies.saving"},
      {"/data/data-settings.json", "/data/data-settings.saving"},
      {"/data/library", "/data/library.saving"},
      {"/data/a.b.json", "/data/a.b.saving"},
  };
  for (const auto& [target, temporary] : cases) EXPECT_EQ(temporary_path(target), temporary);
}

TEST_F(OwnerOnly, WritesExactlyTheTextAndLeavesNoTemporaryFile) {
  ASSERT_TRUE(write_owner_only(target_, "[]"));
  EXPECT_EQ(read_file_text(target_), "[]");
  EXPECT_FALSE(fs::exists(temporary_));

  ASSERT_TRUE(write_owner_only(target_, "[\n  1\n]"));
  EXPECT_EQ(read_file_text(target_), "[\n  1\n]");
}

TEST_F(OwnerOnly, TargetIsOwnerOnlyEvenOverWiderFiles) {
  const Umask open_mask(0);
  put(target_, "old", 0666);
  put(temporary_, "stale temporary text, longer than the new one", 0666);
  ASSERT_TRUE(write_owner_only(target_, "new"));
  EXPECT_EQ(read_file_text(target_), "new");
  EXPECT_EQ(mode_of(target_), 0600u);
}

TEST_F(OwnerOnly, CreatesMissingDirectories) {
  const Umask mask(022);
  const fs::path deep = dir_.path() / "a" / "b" / "c" / "data-settings.json";
  ASSERT_TRUE(write_owner_only(deep, "{}"));
  EXPECT_EQ(read_file_text(deep), "{}");
  EXPECT_EQ(mode_of(dir_.path() / "a"), 0755u);
  EXPECT_EQ(mode_of(dir_.path() / "a" / "b" / "c"), 0755u);
}

TEST_F(OwnerOnly, AStaleLinkAtTheTemporaryPathIsRemovedNotFollowed) {
  const fs::path victim = dir_.path() / "victim";
  put(victim, "keep me", 0644);
  fs::create_symlink(victim, temporary_);
  ASSERT_TRUE(write_owner_only(target_, "[]"));
  EXPECT_EQ(read_file_text(victim), "keep me");
  EXPECT_EQ(read_file_text(target_), "[]");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target_)));
}

TEST_F(OwnerOnly, FailuresBeforeTheRenameLeaveTheTargetAsItWas) {
  put(target_, "old", 0600);
  // A directory at the temporary path cannot be removed, and stays.
  fs::create_directory(temporary_);
  EXPECT_EQ(write_owner_only(target_, "new"), std::unexpected("Is a directory (os error 21)"));
  EXPECT_EQ(read_file_text(target_), "old");
  EXPECT_TRUE(fs::is_directory(temporary_));
  fs::remove(temporary_);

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
  EXPECT_FALSE(fs::exists(temporary_));  // a failed write leaves no temporary file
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
  EXPECT_FALSE(fs::exists(temporary_));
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
           (fs::exists(small / "strategies.saving") ? " / left" : " / none");
  });
  if (answer.starts_with("skip: ")) {
    GTEST_SKIP() << "no small tmpfs can be mounted here (" << answer.substr(6)
                 << "); the file-size limit test covers the failing write";
  }
  EXPECT_EQ(answer, "No space left on device (os error 28) / old / none");
}

}  // namespace
}  // namespace quandrel_lib::jsonfile
