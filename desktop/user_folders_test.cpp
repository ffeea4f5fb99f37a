// Resolving the data directory from the environment.
#include "desktop/user_folders.h"

#include <gtest/gtest.h>

#include <map>

namespace quandrel_lib {
namespace {

// The lambda owns the copied map, so the returned c_str pointers stay valid while the Environment
// lives; a missing name answers null, as getenv does.
Environment env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> const char* {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

TEST(UserFolders, TheDataDirectoryIsTheXdgDataHomeJoinedWithTheIdentifier) {
  const std::string id = "org.quandrel.Quandrel";
  EXPECT_EQ(data_directory(id, env({{"XDG_DATA_HOME", "/d"}, {"HOME", "/h"}})).value(),
            "/d/org.quandrel.Quandrel");
  EXPECT_EQ(data_directory(id, env({{"HOME", "/h"}})).value(),
            "/h/.local/share/org.quandrel.Quandrel");
  // Unset, empty or relative variables are ignored.
  EXPECT_EQ(data_directory(id, env({{"XDG_DATA_HOME", ""}, {"HOME", "/h"}})).value(),
            "/h/.local/share/org.quandrel.Quandrel");
  // A relative XDG_DATA_HOME is skipped, not resolved against the working directory, so HOME
  // decides.
  EXPECT_EQ(data_directory(id, env({{"XDG_DATA_HOME", "data"}, {"HOME", "/h"}})).value(),
            "/h/.local/share/org.quandrel.Quandrel");
  // None of these sets leaves an absolute candidate (nothing set, an empty HOME, both relative),
  // so each must give the error text.
  for (auto vars : {std::map<std::string, std::string>{},
                    {{"HOME", ""}},
                    {{"HOME", "home"}, {"XDG_DATA_HOME", "data"}}}) {
    EXPECT_EQ(data_directory(id, env(vars)).error(),
              "cannot resolve the data directory: neither XDG_DATA_HOME nor HOME is an "
              "absolute path");
  }
}

}  // namespace
}  // namespace quandrel_lib
