// The single-instance lock in the data folder; the real programs meet in
// program_xvfb_test.cpp.
#include "desktop/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "testing/child_process.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quandrel_lib {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(InstanceLock, OneHolderPerDataFolderNamedInTheRefusal) {
  testing_support::TempDir dir;
  const fs::path data = dir.path() / "data" / "org.quandrel.Quandrel";
  const fs::path file = InstanceLock::file_of(data);
  EXPECT_EQ(file, data / "instance.lock");

  auto first = InstanceLock::take(file, 0ms);
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(first->held());
  EXPECT_EQ(testing_support::read_file_text(file), std::to_string(::getpid()) + "\n");

  // The holder is this process, not its parent: refused at once, even with time to wait.
  EXPECT_FALSE(InstanceLock::held_by_parent(file));
  EXPECT_EQ(InstanceLock::take(file, 200ms).error(),
            "Quandrel is already running (process " + std::to_string(::getpid()) + ")");
  // Without an id in the file the refusal names no process.
  testing_support::write_file_text(file, "garbage");
  EXPECT_EQ(InstanceLock::take(file, 0ms).error(), "Quandrel is already running");

  // Another data folder is another lock.
  EXPECT_TRUE(InstanceLock::take(InstanceLock::file_of(dir.path() / "other"), 0ms));
}

TEST(InstanceLock, SomethingElseAtTheLockPathFailsWithTheSystemsText) {
  testing_support::TempDir dir;
  const fs::path file = InstanceLock::file_of(dir.path());
  fs::create_directory(file);
  EXPECT_EQ(InstanceLock::take(file, 0ms).error(),
            "cannot open the lock file " + file.string() + ": Is a directory (os error 21)");
}

// A data folder on a read-only file system (here a tmpfs remounted so, in a mount
// namespace of a child's own) cannot hold the lock file: the program starts unlocked.
TEST(InstanceLock, AFolderThatTakesNoWritesStartsUnlocked) {
  testing_support::TempDir dir;
  const fs::path mounted = dir.path() / "ro";
  fs::create_directory(mounted);
  const std::string answer = testing_support::in_child([&] {
    if (std::string refused = testing_support::mount_small_tmpfs(mounted, 64 * 1024);
        !refused.empty()) {
      return "skip: " + refused;
    }
    fs::create_directory(mounted / "existing");
    if (::mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      return "skip: no read-only remount: " + std::string(std::strerror(errno));
    }
    std::string out;
    for (const fs::path& data : {mounted / "existing", mounted / "missing"}) {
      auto lock = InstanceLock::take(InstanceLock::file_of(data), 0ms);
      out += !lock ? lock.error() : lock->held() ? "held " : "unlocked ";
    }
    return out;
  });
  if (answer.starts_with("skip: ")) GTEST_SKIP() << answer.substr(6);
  EXPECT_EQ(answer, "unlocked unlocked ");
}

}  // namespace
}  // namespace quandrel_lib
