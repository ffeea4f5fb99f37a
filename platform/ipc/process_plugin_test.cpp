// The process facility: restart spawns the installed program bare and then quits; a
// failed spawn is an error and the program keeps running.
#include "platform/ipc/process_plugin.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/ipc/test_reply.h"
#include "testing/temp_dir.h"

namespace platform::ipc {
namespace {

using testing::recorded_request;

TEST(ProcessPlugin, TheRunningProgramIsThisTestsFile) {
  auto path = running_program_path();
  ASSERT_TRUE(path.has_value()) << path.error();
  EXPECT_TRUE(path->is_absolute());
  EXPECT_EQ(path->filename(), "quandrel_platform_ipc_test");
}

TEST(ProcessPlugin, RestartSpawnsTheProgramWithoutArgumentsInTheSameEnvironmentThenQuits) {
  testing_support::TempDir dir;
  auto program = dir.path() / "program";
  auto out = dir.path() / "out";
  // The script writes its argument count and the probe variable to a side file and then renames it
  // onto out, so out only ever appears complete and the wait below cannot read a half-written
  // line.
  std::ofstream(program) << "#!/bin/sh\necho \"$# $QUANDREL_RESTART_PROBE\" > \"$0.tmp\"\n"
                            "mv \"$0.tmp\" "
                         << out << "\n";
  chmod(program.c_str(), 0755);
  // Set in this process only, so the script can see it only through the inherited environment.
  setenv("QUANDREL_RESTART_PROBE", "same environment", 1);
  int quits = 0;
  ProcessPlugin plugin(program, [&] { ++quits; });
  auto [request, settled] = recorded_request("plugin:process|restart");
  ASSERT_TRUE(plugin.handle("restart", request));
  // These hold as soon as handle returns, before the child has run: handle does not wait for the
  // spawned program.
  EXPECT_EQ(settled->ok, true);
  EXPECT_EQ(settled->json, "null");
  EXPECT_EQ(quits, 1);
  // Polls up to 500 times at 10 ms, about five seconds, for the child's output.
  for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::stringstream text;
  text << std::ifstream(out).rdbuf();
  // The leading 0 is the script's $#: no arguments beyond the program path.
  EXPECT_EQ(text.str(), "0 same environment\n");
}

TEST(ProcessPlugin, AFailedSpawnIsAnsweredAsAnErrorAndDoesNotQuit) {
  int quits = 0;
  ProcessPlugin plugin("/nonexistent/quandrel", [&] { ++quits; });
  auto [request, settled] = recorded_request("plugin:process|restart");
  ASSERT_TRUE(plugin.handle("restart", request));
  EXPECT_EQ(settled->ok, false);
  EXPECT_EQ(settled->json, "\"cannot restart: No such file or directory (os error 2)\"");
  EXPECT_EQ(quits, 0);
  // exit is not an operation of this plug-in, so handle returns false and never touches the Reply.
  auto [exit, untouched] = recorded_request("plugin:process|exit");
  EXPECT_FALSE(plugin.handle("exit", exit));
  EXPECT_EQ(untouched->calls, 0);
}

}  // namespace
}  // namespace platform::ipc
