#include "app/library/library.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "engine/synth/demo_strategy.h"
#include "testing/child_process.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quandrel_lib::library {
namespace {

namespace fs = std::filesystem;
using engine::types::StrategySpec;

StrategySpec named(std::string name, std::string underlying = "SPX") {
  StrategySpec spec = engine::synth::demo_strategy();
  spec.name = std::move(name);
  spec.underlying = std::move(underlying);
  return spec;
}

std::vector<std::string> names(const std::expected<Strategies, LibraryError>& strategies) {
  std::vector<std::string> out;
  if (strategies) {
    for (const auto& spec : *strategies) out.push_back(spec.name);
  }
  return out;
}

// The error's JSON form, or "ok", so that a failure shows what came back.
std::string error_of(const std::expected<Strategies, LibraryError>& result) {
  return result ? "ok" : platform::json::to_text(result.error());
}

bool holds(const std::expected<Strategies, LibraryError>& strategies, const std::string& name) {
  return std::ranges::count(names(strategies), name) > 0;
}

class LibraryTest : public ::testing::Test {
 protected:
  std::string file() const { return testing_support::read_file_text(library_.path()); }
  void put(const std::string& text) const {
    testing_support::write_file_text(library_.path(), text);
  }
  // A file as a user may have edited it: compact, unsorted, whatever it holds.
  void put(const Strategies& strategies) const {
    put(engine::types::strategies_to_text(strategies, /*pretty=*/false));
  }

  testing_support::TempDir dir_;
  const Library library_{dir_.path() / "data" / "strategies.json"};
};

TEST_F(LibraryTest, NoFileIsAnEmptyLibraryAndCreatesNothing) {
  EXPECT_EQ(library_.list(), Strategies());
  EXPECT_FALSE(fs::exists(dir_.path() / "data"));
}

TEST_F(LibraryTest, FileLayout) {
  // Deleting from no library creates one that holds exactly "[]".
  ASSERT_EQ(library_.remove("X"), Strategies());
  EXPECT_EQ(file(), "[]");

  ASSERT_TRUE(library_.save(named("One")));
  const std::string text = file();
  EXPECT_TRUE(text.starts_with("[\n  {\n    \"name\": \"One\",\n    \"underlying\": \"SPX\",\n"))
      << text;
  EXPECT_TRUE(text.ends_with("\n    }\n  }\n]")) << text;
  EXPECT_EQ(text, engine::types::strategies_to_text({named("One")}, /*pretty=*/true));
}

TEST_F(LibraryTest, SavesSortAndReplaceByName) {
  EXPECT_EQ(names(library_.save(named("B"))), (std::vector<std::string>{"B"}));
  EXPECT_EQ(names(library_.save(named("A"))), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(names(library_.save(named("C"))), (std::vector<std::string>{"A", "B", "C"}));

  auto replaced = library_.save(named("A", "NDX"));
  ASSERT_EQ(names(replaced), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ((*replaced)[0].underlying, "NDX");
  EXPECT_EQ(library_.list(), replaced);
}

TEST_F(LibraryTest, NamesAreTrimmedOnSave) {
  const std::pair<const char*, const char*> cases[] = {
      {"  Iron condor  ", "Iron condor"},
      {"\tStrangle\r\n", "Strangle"},
      {"\u00a0\u3000Wide\u2003", "Wide"},  // Unicode white space, not only ASCII
  };
  for (const auto& [sent, stored] : cases) {
    auto answer = library_.save(named(sent));
    ASSERT_TRUE(answer) << sent;
    EXPECT_EQ(names(library_.list()), names(answer));
    EXPECT_TRUE(holds(answer, stored)) << sent;
  }
}

TEST_F(LibraryTest, AnEmptyNameIsUnnamedAndTouchesNothing) {
  for (const char* name : {"", "   ", "\t\n", "\u2003"}) {
    EXPECT_EQ(library_.save(named(name)), std::unexpected(LibraryError(UnnamedError{}))) << name;
  }
  EXPECT_FALSE(fs::exists(library_.path()));

  put("not even JSON");  // not read: "unnamed" comes first
  EXPECT_EQ(library_.save(named(" ")), std::unexpected(LibraryError(UnnamedError{})));
  EXPECT_EQ(file(), "not even JSON");
}

TEST_F(LibraryTest, NamesSortByTheirBytes) {
  for (const char* name : {"b", "é", "B", "ab", "a", "Z", "A"})
    ASSERT_TRUE(library_.save(named(name)));
  // Upper-case ASCII before lower-case, a name before its extensions, non-ASCII last; names
  // that differ only in letter case are two entries.
  EXPECT_EQ(names(library_.list()), (std::vector<std::string>{"A", "B", "Z", "a", "ab", "b", "é"}));
}

TEST_F(LibraryTest, AHandEditedFileWithTwoEntriesOfOneName) {
  put({named("X", "first"), named("C"), named("X", "second"), named("B")});
  // Listed in its own order until a save sorts it.
  EXPECT_EQ(names(library_.list()), (std::vector<std::string>{"X", "C", "X", "B"}));

  auto saved = library_.save(named("X", "new"));
  ASSERT_EQ(names(saved), (std::vector<std::string>{"B", "C", "X", "X"}));
  EXPECT_EQ((*saved)[2].underlying, "new");  // the first X replaced, the second kept
  EXPECT_EQ((*saved)[3].underlying, "second");

  EXPECT_EQ(names(library_.remove("X")), (std::vector<std::string>{"B", "C"}));
}

TEST_F(LibraryTest, DeletingKeepsTheOrderAndAlwaysRewrites) {
  put({named("X"), named("C"), named("A")});
  // Nothing named so: the list unchanged, and the file written anew (pretty, owner-only).
  auto answer = library_.remove(" X");
  EXPECT_EQ(names(answer), (std::vector<std::string>{"X", "C", "A"}));
  EXPECT_EQ(file(), engine::types::strategies_to_text(*answer, /*pretty=*/true));

  EXPECT_EQ(names(library_.remove("C")), (std::vector<std::string>{"X", "A"}));
  EXPECT_EQ(names(library_.remove("")), (std::vector<std::string>{"X", "A"}));
  EXPECT_EQ(names(library_.list()), (std::vector<std::string>{"X", "A"}));
}

TEST_F(LibraryTest, AMalformedFileFailsEveryCommandAndIsNeverOverwritten) {
  std::string lacks_legs = engine::types::strategies_to_text({named("A")}, /*pretty=*/false);
  lacks_legs.replace(lacks_legs.find("\"legs\""), 6, "\"pegs\"");
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"\xEF\xBB\xBF[]", "expected value at line 1 column 1"},
      {"{}", "invalid type: map, expected a sequence at line 1 column 1"},
      {"[] x", "trailing characters at line 1 column 4"},
      {lacks_legs,
       "missing field `legs` at line 1 column " + std::to_string(lacks_legs.size() - 1)},
  };
  for (const auto& c : cases) {
    put(c.text);
    const std::string malformed = platform::json::to_text(LibraryError(MalformedError{c.message}));
    EXPECT_EQ(error_of(library_.list()), malformed) << c.text;
    EXPECT_EQ(error_of(library_.save(named("B"))), malformed) << c.text;
    EXPECT_EQ(error_of(library_.remove("A")), malformed) << c.text;
    EXPECT_EQ(file(), c.text);
  }
}

TEST_F(LibraryTest, FileFailuresAreIoAndLeaveTheLibraryAsItWas) {
  ASSERT_TRUE(library_.save(named("A")));
  // The file system takes no byte of the new file (a file-size limit of 0 stands in for a
  // full disk).
  const std::string failed =
      platform::json::to_text(LibraryError(IoError{"File too large (os error 27)"}));
  EXPECT_EQ(testing_support::in_child([&] {
              ::signal(SIGXFSZ, SIG_IGN);
              const rlimit none{0, 0};
              ::setrlimit(RLIMIT_FSIZE, &none);
              return error_of(library_.save(named("B"))) + " / " + error_of(library_.remove("A"));
            }),
            failed + " / " + failed);
  EXPECT_EQ(names(library_.list()), (std::vector<std::string>{"A"}));

  const Library unreadable(dir_.path());
  EXPECT_EQ(unreadable.list(),
            std::unexpected(LibraryError(IoError{"Is a directory (os error 21)"})));
}

// A FIFO, or a link to a device, at the library's path would keep every command waiting
// (a save while it holds the library lock): each answers "io" at once, and the file stays.
TEST_F(LibraryTest, AFileOfTheWrongKindIsIoAtOnceAndStays) {
  fs::create_directories(library_.path().parent_path());
  const std::string refused =
      platform::json::to_text(LibraryError(IoError{"Invalid argument (os error 22)"}));
  for (const bool fifo : {true, false}) {
    if (fifo) {
      ASSERT_EQ(::mkfifo(library_.path().c_str(), 0600), 0);
    } else {
      fs::create_symlink("/dev/zero", library_.path());
    }
    EXPECT_EQ(testing_support::in_child([&] {
                ::alarm(10);
                return error_of(library_.list()) + " " + error_of(library_.save(named("A"))) + " " +
                       error_of(library_.remove("A"));
              }),
              refused + " " + refused + " " + refused)
        << (fifo ? "FIFO" : "link to /dev/zero");
    EXPECT_FALSE(fs::is_regular_file(library_.path()));
    fs::remove(library_.path());
  }
}

TEST_F(LibraryTest, ConcurrentSavesAreAllKept) {
  constexpr int kEach = 10;
  auto saver = [&](char prefix) {
    for (int i = 0; i < kEach; ++i) {
      const std::string name = prefix + std::to_string(i);
      auto answer = library_.save(named(name));
      ASSERT_TRUE(answer);
      // Each answer is the library as it stood after its own write.
      EXPECT_TRUE(holds(answer, name));
    }
  };
  std::thread a(saver, 'a'), b(saver, 'b');
  a.join();
  b.join();
  EXPECT_EQ(names(library_.list()).size(), 2u * kEach);
}

// Two processes (two programs on one data folder, the browser test host, a script) share
// no in-process lock: the change lock beside the file keeps every save of both.
TEST_F(LibraryTest, TwoProcessesSavingAtOnceKeepEverySave) {
  constexpr int kEach = 100;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> savers;
  for (const char prefix : {'a', 'b'}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(go[1]);
      char start = 0;
      if (::read(go[0], &start, 1) != 0) ::_exit(3);  // both start when the pipe closes
      for (int i = 0; i < kEach; ++i) {
        const std::string name = prefix + std::to_string(i);
        if (!holds(library_.save(named(name)), name)) ::_exit(1);
      }
      ::_exit(0);
    }
    savers.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);
  for (const pid_t pid : savers) {
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed: " << status;
  }
  EXPECT_EQ(names(library_.list()).size(), 2u * kEach);
  EXPECT_TRUE(fs::is_regular_file(dir_.path() / "data" / "strategies.lock"));
}

}  // namespace
}  // namespace quandrel_lib::library
