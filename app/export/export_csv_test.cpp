// The export commands through the handler: the file written where the dialog says, the
// answers as the page receives them, and arguments refused before any dialog opens.
#include "app/export/export_csv.h"

#include <gtest/gtest.h>

#include "app/commands/handler.h"
#include "platform/json/json.h"
#include "testing/file_text.h"
#include "testing/ipc_test_host.h"
#include "testing/temp_dir.h"

namespace quandrel_lib {
namespace {

namespace fs = std::filesystem;
using testing_support::IpcAnswer;
using testing_support::read_file_text;

// Expected texts and result JSON are shared with the csv_text tests, in the same testdata folder.
std::string testdata(const std::string& name) {
  return read_file_text(std::string(QUANDREL_SOURCE_DIR) + "/app/export/testdata/" + name);
}

// Members are initialized in declaration order, and each one uses an earlier one: state_ uses
// dir_, handler_ uses state_ and dialog_, and host_ calls handler_. Reordering them would hand
// over uninitialized members.
class ExportCommands : public ::testing::Test {
 protected:
  // Splices the raw JSON of the testdata result in as the "result" argument, so the command reads
  // the same text the csv_text tests parse.
  IpcAnswer backtest(const std::string& kind) {
    return host_.call("export_backtest_csv",
                      "{\"kind\":\"" + kind + "\",\"result\":" + testdata("backtest.json") + "}");
  }
  IpcAnswer sweep() {
    return host_.call("export_sweep_csv", "{\"result\":" + testdata("sweep.json") + "}");
  }
  void choose(const fs::path& path) { dialog_.set_answer(std::optional<fs::path>(path)); }
  // A successful answer carries the written path as a JSON string.
  static IpcAnswer saved(const fs::path& path) {
    return {true, platform::json::to_text(path.string())};
  }

  testing_support::TempDir dir_;
  AppState state_{dir_.path() / "data"};
  testing_support::ScriptedSaveDialog dialog_;
  Handler handler_{state_, dialog_};
  testing_support::TestHost host_{[this](platform::ipc::Request& r) { return handler_.handle(r); }};
};

TEST_F(ExportCommands, WriteTheChosenFileAndAnswerItsPath) {
  const std::pair<const char*, const char*> files[] = {
      {"trades", "trades.csv"}, {"equity", "equity.csv"}, {"stats", "stats.csv"}};
  for (const auto& [kind, name] : files) {
    // The "my " prefix makes the chosen name differ from the proposed one, so the test shows that
    // the file goes where the dialog answers.
    const fs::path chosen = dir_.path() / (std::string("my ") + name);
    choose(chosen);
    EXPECT_EQ(backtest(kind), saved(chosen)) << kind;
    EXPECT_EQ(read_file_text(chosen), testdata(name)) << kind;
    // back() is the question asked by this pass's command.
    EXPECT_EQ(dialog_.questions().back().proposed_name, name);
  }
  choose(dir_.path() / "table.csv");
  EXPECT_EQ(sweep(), saved(dir_.path() / "table.csv"));
  EXPECT_EQ(read_file_text(dir_.path() / "table.csv"), testdata("sweep.csv"));
  EXPECT_EQ(dialog_.questions().back().proposed_name, "sweep.csv");
}

// No answer is scripted here, and the expected null answers show that the dialog then reports a
// dismissal.
TEST_F(ExportCommands, DismissedAnswersNullAndTouchesNothing) {
  testing_support::write_file_text(dir_.path() / "trades.csv", "kept\n");
  EXPECT_EQ(backtest("trades"), (IpcAnswer{true, "null"}));
  EXPECT_EQ(sweep(), (IpcAnswer{true, "null"}));
  EXPECT_EQ(read_file_text(dir_.path() / "trades.csv"), "kept\n");
  // Only the file written before the calls exists, so neither command created a file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
  EXPECT_EQ(dialog_.questions().size(), 2u);
}

TEST_F(ExportCommands, AFailedWriteIsTheSaveError) {
  // Choosing the temporary directory itself makes the open fail, and the system's text becomes the
  // "save" error's detail.
  choose(dir_.path());
  EXPECT_EQ(backtest("stats"),
            (IpcAnswer{false, R"x({"detail":"Is a directory (os error 21)","error":"save"})x"}));
  dialog_.set_answer(std::unexpected(std::string("the location is not a local file")));
  EXPECT_EQ(sweep(),
            (IpcAnswer{false, R"({"detail":"the location is not a local file","error":"save"})"}));
}

// Each case is refused while its arguments are read. The columns count in the whole argument text:
// 16 is the closing quote of "Trades", and 57 and 38 are the closing braces of the result objects
// that lack a field.
TEST_F(ExportCommands, UnreadableArgumentsOpenNoDialog) {
  const std::string result = testdata("backtest.json");
  const struct {
    const char* command;
    std::string arguments;
    std::string text;
  } cases[] = {
      {"export_backtest_csv", R"({"kind":"Trades","result":)" + result + "}",
       "invalid args `kind` for command `export_backtest_csv`: unknown variant `Trades`, "
       "expected one of `trades`, `equity`, `stats` at line 1 column 16"},
      {"export_backtest_csv", R"({"result":)" + result + "}",
       "command export_backtest_csv missing required key kind"},
      {"export_backtest_csv", R"({"kind":"trades","result":{"trades":[],"equity_curve":[]}})",
       "invalid args `result` for command `export_backtest_csv`: missing field `stats` at line "
       "1 column 57"},
      {"export_sweep_csv", R"({"result":{"axis_labels":[],"runs":[]}})",
       "invalid args `result` for command `export_sweep_csv`: missing field `axis_values` at "
       "line 1 column 38"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host_.call(c.command, c.arguments),
              (IpcAnswer{false, platform::json::to_text(c.text)}))
        << c.arguments.substr(0, 60);
  }
  // No case reached the dialog.
  EXPECT_TRUE(dialog_.questions().empty());
}

}  // namespace
}  // namespace quandrel_lib
