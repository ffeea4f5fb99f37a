/*
 * Tests FileLock in four situations: a second open in the same process, a waiting thread, a child
 * killed while holding the lock, and objects planted at the lock path. Each attempt is reduced to
 * a string, so a failure shows its error number.
 */
#include "platform/os/file_lock.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "testing/child_process.h"
#include "testing/temp_dir.h"

namespace platform::os {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What taking the lock at `path` answers: "locked", or the error number.
std::string taken(const fs::path& path, IfHeld if_held = IfHeld::fail) {
  // The lock lives only in this local, so a successful take is released again before the function
  // returns.
  auto lock = FileLock::take(path, if_held);
  return lock ? "locked" : "errno " + std::to_string(lock.error());
}

TEST(FileLock, OneHolderAtATimeAndAWaiterGetsItOnRelease) {
  testing_support::TempDir dir;
  const fs::path path = dir.path() / "a.lock";
  auto first = FileLock::take(path, IfHeld::fail);
  ASSERT_TRUE(first);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // Every open is apart, in this process too.
  EXPECT_EQ(taken(path), "errno " + std::to_string(EWOULDBLOCK));

  std::atomic<bool> got{false};
  std::thread waiter([&] {
    auto second = FileLock::take(path, IfHeld::wait);
    got = second.has_value();
  });
  // The pause gives the waiter time to reach its take. If the take did not wait, `got` would
  // already be true.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(got) << "it did not wait";
  // Assigning an error destroys the held FileLock, which lets the lock go so that the waiter's
  // take can return.
  first = std::unexpected(0);  // let go
  waiter.join();
  EXPECT_TRUE(got);
  EXPECT_TRUE(fs::exists(path));  // a lock file stays
}

TEST(FileLock, AKilledHoldersLockIsFree) {
  testing_support::TempDir dir;
  const fs::path path = dir.path() / "a.lock";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // The child takes the lock and reports over the pipe, then pauses until killed. The lock is thus
  // held by a process that never lets go on its own.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto lock = FileLock::take(path, IfHeld::fail);
    const char byte = lock ? 'y' : 'n';
    // One byte, 'y' or 'n', tells the parent whether the take succeeded. _exit skips the child's
    // exit handlers and stdio flushing.
    if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_EQ(byte, 'y');
  EXPECT_EQ(taken(path), "errno " + std::to_string(EWOULDBLOCK));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(taken(path), "locked");
}

TEST(FileLock, WhatIsPlantedAtThePathIsNeitherWaitedOnNorFollowed) {
  testing_support::TempDir dir;
  const fs::path victim = dir.path() / "victim", fifo = dir.path() / "fifo";
  // The victim holds "keep", so the final check shows that no case wrote through a link.
  std::ofstream(victim) << "keep";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string answer;
  } cases[] = {
      {"garbage in the file", [](auto& p) { std::ofstream(p) << "\x01\xff garbage"; }, "locked"},
      {"a directory", [](auto& p) { fs::create_directory(p); }, "errno " + std::to_string(EISDIR)},
      {"a FIFO", [](auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "errno " + std::to_string(EINVAL)},
      {"a link to a file", [&](auto& p) { fs::create_symlink(victim, p); },
       "errno " + std::to_string(ELOOP)},
      {"a link to a FIFO", [&](auto& p) { fs::create_symlink(fifo, p); },
       "errno " + std::to_string(ELOOP)},
  };
  const fs::path path = dir.path() / "a.lock";
  for (const Case& c : cases) {
    c.make(path);
    // Each case runs in a child with a ten-second alarm. A take that blocked, on a FIFO open or on
    // a lock, would end that child with SIGALRM rather than stall the test.
    EXPECT_EQ(testing_support::in_child([&] {
                ::alarm(10);
                return taken(path, IfHeld::wait);
              }),
              c.answer)
        << c.name;
    // Removing the path clears the way for the next case. For a link, this removes the link
    // itself, not its target.
    fs::remove(path);
  }
  // take never creates the folder, so a missing one gives ENOENT from the open.
  EXPECT_EQ(taken(dir.path() / "gone" / "a.lock"), "errno " + std::to_string(ENOENT));
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
}

}  // namespace
}  // namespace platform::os
