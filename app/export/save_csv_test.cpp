/*
 * Tests save_csv_via_dialog against a scripted dialog in a temporary directory. The cases cover a
 * dismissal, a link written through in place, the mode of a new file, failures taken from the
 * dialog or the system, a write cut short by a file-size limit, and a path that is not valid
 * UTF-8.
 */
#include "app/export/save_csv.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "testing/child_process.h"
#include "testing/file_text.h"
#include "testing/ipc_test_host.h"
#include "testing/temp_dir.h"

namespace quandrel_lib {
namespace {

namespace fs = std::filesystem;

using testing_support::read_file_text;
using testing_support::ScriptedSaveDialog;

using Saved = std::expected<std::optional<std::string>, app_error::Save>;

// Each test starts with an existing trades.csv whose text is longer than the new text, so any
// leftover bytes after a write without truncation would show.
class SaveCsv : public ::testing::Test {
 protected:
  testing_support::TempDir dir_;
  // Declared after dir_, so the directory exists when this path is built.
  const fs::path existing_ = dir_.path() / "trades.csv";
  void SetUp() override {
    testing_support::write_file_text(existing_, "an earlier export, longer than the new\n");
  }
};

TEST_F(SaveCsv, DismissedTouchesNothing) {
  // A dialog scripted with an empty optional answers as if dismissed.
  ScriptedSaveDialog dialog{std::optional<fs::path>()};
  EXPECT_EQ(save_csv_via_dialog(dialog, "trades.csv", "a,b\n"), Saved(std::nullopt));
  EXPECT_EQ(read_file_text(existing_), "an earlier export, longer than the new\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);

  const auto asked = dialog.questions();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].proposed_name, "trades.csv");
  EXPECT_EQ(asked[0].filter_name, "CSV");
  EXPECT_EQ(asked[0].extensions, std::vector<std::string>{"csv"});
}

TEST_F(SaveCsv, AChosenFileIsReplacedInPlace) {
  ::chmod(existing_.c_str(), 0640);
  const fs::path link = dir_.path() / "link.csv";
  fs::create_symlink(existing_, link);
  ScriptedSaveDialog dialog{std::optional<fs::path>(link)};
  EXPECT_EQ(save_csv_via_dialog(dialog, "trades.csv", "a,b\n"), Saved(link.string()));
  // Written through in place: the file keeps its mode, and the link stays a link.
  EXPECT_EQ(read_file_text(existing_), "a,b\n");
  EXPECT_TRUE(fs::is_symlink(link));
  struct stat st {};
  ASSERT_EQ(::stat(existing_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(SaveCsv, ANewFileGetsTheUsualMode) {
  // Under umask 022 the 0666 in open gives 0644, and the old mask is restored after the call.
  const mode_t old_mask = ::umask(022);
  const fs::path fresh = dir_.path() / "new.csv";
  ScriptedSaveDialog dialog{std::optional<fs::path>(fresh)};
  // An empty text still creates the file, with size 0.
  EXPECT_EQ(save_csv_via_dialog(dialog, "sweep.csv", ""), Saved(fresh.string()));
  ::umask(old_mask);
  struct stat st {};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(st.st_size, 0);
}

TEST_F(SaveCsv, FailuresAreSaveErrorsWithTheSystemsText) {
  const struct {
    std::expected<std::optional<fs::path>, std::string> answer;
    std::string text;
  } cases[] = {
      {std::optional<fs::path>(dir_.path()), "Is a directory (os error 21)"},
      {std::optional<fs::path>(dir_.path() / "gone" / "x.csv"),
       "No such file or directory (os error 2)"},
      {std::unexpected(std::string("the location is not a local file")),
       "the location is not a local file"},
  };
  for (const auto& c : cases) {
    ScriptedSaveDialog dialog{c.answer};
    EXPECT_EQ(save_csv_via_dialog(dialog, "stats.csv", "x\n"),
              Saved(std::unexpected(app_error::Save{c.text})));
  }
}

TEST_F(SaveCsv, AWriteCutShortIsASaveErrorAndKeepsWhatWasWritten) {
  // Runs in a child process, so the file-size limit and the signal setting do not reach the test
  // process.
  const std::string answer = testing_support::in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ScriptedSaveDialog dialog{std::optional<fs::path>(existing_)};
    auto saved = save_csv_via_dialog(dialog, "trades.csv", std::string(10000, 'x'));
    return saved ? std::string("saved") : saved.error().text;
  });
  EXPECT_EQ(answer, "File too large (os error 27)");
  // The first 4096 of the 10000 bytes reached the file, and the old text was truncated away.
  EXPECT_EQ(read_file_text(existing_), std::string(4096, 'x'));
}

TEST_F(SaveCsv, APathThatIsNotUtf8IsAnsweredWithReplacementCharacters) {
  // A lone 0xe9 byte is not valid UTF-8. The file is created under the raw name, but the answer
  // has U+FFFD, encoded as three bytes, in its place.
  const fs::path odd = dir_.path() / "caf\xe9.csv";
  ScriptedSaveDialog dialog{std::optional<fs::path>(odd)};
  EXPECT_EQ(save_csv_via_dialog(dialog, "trades.csv", "a\n"),
            Saved((dir_.path() / "caf\xEF\xBF\xBD.csv").string()));
  EXPECT_EQ(read_file_text(odd), "a\n");
}

}  // namespace
}  // namespace quandrel_lib
