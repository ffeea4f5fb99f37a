// The export commands through the real window: the page asks, the command's worker waits
// while GTK's save dialog is shown on the main thread, and the file is written where the
// user chose it. The window runs under a German locale, as a user's may, and the numbers
// in the files do not follow it. A screenshot of the dialog is kept for a person to look
// at (export_dialog.png in the build folder).
#include <gtest/gtest.h>

#include <set>

#include "app/commands/handler.h"
#include "platform/host/save_dialog.h"
#include "platform/host/test_save_dialog.h"
#include "platform/host/test_window.h"
#include "platform/json/json.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quandrel_lib {
namespace {

namespace fs = std::filesystem;
using platform::host::testing::AnswerQuestion;
using platform::host::testing::choose;
using platform::host::testing::choosers;
using platform::host::testing::press_button;
using platform::host::testing::TestWindow;
using testing_support::read_file_text;

std::string testdata(const std::string& name) {
  return read_file_text(std::string(QUANDREL_SOURCE_DIR) + "/app/export/testdata/" + name);
}

// The answer the page receives for a file saved at `path`.
std::string saved(const fs::path& path) {
  return "{\"resolved\":" + platform::json::to_text(path.string()) + "}";
}

std::string proposed_name(GtkWindow* dialog) {
  char* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog));
  std::string out = name ? name : "";
  g_free(name);
  return out;
}

// The open dialog that proposes `name`, waiting for it to open; null when none does.
GtkWindow* dialog_proposing(const std::string& name) {
  GtkWindow* found = nullptr;
  TestWindow::get().wait_until(
      [&] {
        for (GtkWindow* open : choosers()) {
          if (proposed_name(open) == name) found = open;
        }
        return found != nullptr;
      },
      std::chrono::seconds(10));
  return found;
}

class ExportThroughTheWindow : public ::testing::Test {
 protected:
  ExportThroughTheWindow() {
    window_.commands = [this](platform::ipc::Request& r) { return handler_.handle(r); };
  }
  // A dialog that a failed case left open is cancelled, and every call is awaited, so no
  // export outlives the handler.
  ~ExportThroughTheWindow() override {
    for (GtkWindow* open : choosers()) press_button(open, GTK_RESPONSE_CANCEL);
    while (!started_.empty()) answer(*started_.begin());
    window_.commands = [](platform::ipc::Request&) { return false; };
  }

  // Sends a command from the page without waiting for its answer; `id` names the call.
  void start(const std::string& id, const std::string& command, const std::string& arguments) {
    started_.insert(id);
    const std::string call = "window.calls['" + id + "']";
    const std::string settled = "window.settled['" + id + "']";
    const std::string invoke = "__QUANDREL__.invoke('" + command + "', " + arguments + ")";
    auto sent = window_.js("window.calls ||= {}; window.settled ||= {}; " + call + " = " + invoke +
                           ".then(v => ({resolved: v}), e => ({rejected: e}))" +
                           ".finally(() => { " + settled + " = true; }); return 0");
    ASSERT_EQ(sent, "0");
  }
  void start_backtest(const std::string& kind) {
    start(kind, "export_backtest_csv",
          "{kind: '" + kind + "', result: " + testdata("backtest.json") + "}");
  }

  bool settled(const std::string& id) {
    return window_.js("return window.settled['" + id + "'] === true") == "true";
  }

  // The page's answer to call `id`, once it has come.
  std::string answer(const std::string& id) {
    started_.erase(id);
    return window_.js("return await window.calls['" + id + "']").value_or("no answer");
  }

  TestWindow& window_ = TestWindow::get();
  testing_support::TempDir dir_;
  AppState state_{dir_.path() / "data"};
  platform::host::GtkSaveDialog dialog_{window_.window().window()};
  Handler handler_{state_, dialog_};
  std::set<std::string> started_;  // the calls not awaited yet
};

TEST_F(ExportThroughTheWindow, TheChosenFileIsWrittenAndItsPathAnswered) {
  start_backtest("trades");
  GtkWindow* open = dialog_proposing("trades.csv");
  ASSERT_NE(open, nullptr);
  window_.settle(std::chrono::milliseconds(300));  // drawn, for the screenshot
  GdkWindow* drawn = gtk_widget_get_window(GTK_WIDGET(open));
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(drawn, 0, 0, gdk_window_get_width(drawn),
                                               gdk_window_get_height(drawn));
  ASSERT_NE(shot, nullptr);
  EXPECT_TRUE(gdk_pixbuf_save(shot, "export_dialog.png", "png", nullptr, nullptr));
  g_object_unref(shot);
  EXPECT_FALSE(settled("trades"));  // the worker waits for the user

  const fs::path chosen = dir_.path() / "my trades.csv";
  choose(open, chosen);
  press_button(open, GTK_RESPONSE_ACCEPT);
  EXPECT_EQ(answer("trades"), saved(chosen));
  EXPECT_EQ(read_file_text(chosen), testdata("trades.csv"));
}

TEST_F(ExportThroughTheWindow, AnExistingFileIsReplacedWholeOnlyWhenTheUserSaysSo) {
  const fs::path existing = dir_.path() / "stats.csv";
  const std::string earlier = testdata("stats.csv") + "an earlier export, longer than this one\n";
  testing_support::write_file_text(existing, earlier);

  // Asked whether to replace it, the user says no and then closes the dialog.
  start_backtest("stats");
  GtkWindow* open = dialog_proposing("stats.csv");
  ASSERT_NE(open, nullptr);
  choose(open, existing);
  {
    AnswerQuestion keep(GTK_RESPONSE_CANCEL);
    press_button(open, GTK_RESPONSE_ACCEPT);
    EXPECT_TRUE(window_.wait_until([&] { return keep.asked > 0; }, std::chrono::seconds(5)))
        << "no question before replacing the file";
    window_.settle(std::chrono::milliseconds(200));
    EXPECT_FALSE(settled("stats"));
  }
  press_button(open, GTK_RESPONSE_CANCEL);
  EXPECT_EQ(answer("stats"), "{\"resolved\":null}");
  EXPECT_EQ(read_file_text(existing), earlier);

  // This time the user replaces it: the new text, and nothing of the longer old one.
  start_backtest("stats");
  open = dialog_proposing("stats.csv");
  ASSERT_NE(open, nullptr);
  choose(open, existing);
  AnswerQuestion replace(GTK_RESPONSE_ACCEPT);
  press_button(open, GTK_RESPONSE_ACCEPT);
  EXPECT_EQ(answer("stats"), saved(existing));
  EXPECT_GT(replace.asked, 0);
  EXPECT_EQ(read_file_text(existing), testdata("stats.csv"));
}

// Two exports pending at once, each worker waiting for its own dialog: the one answered
// first is written first, and each file gets its own text.
TEST_F(ExportThroughTheWindow, PendingExportsEachWaitForTheirOwnDialog) {
  start("sweep", "export_sweep_csv", "{result: " + testdata("sweep.json") + "}");
  GtkWindow* sweep = dialog_proposing("sweep.csv");
  start_backtest("equity");
  GtkWindow* equity = dialog_proposing("equity.csv");
  ASSERT_TRUE(sweep && equity);
  ASSERT_NE(sweep, equity);

  choose(equity, dir_.path() / "equity.csv");
  press_button(equity, GTK_RESPONSE_ACCEPT);
  EXPECT_EQ(answer("equity"), saved(dir_.path() / "equity.csv"));
  EXPECT_FALSE(settled("sweep"));
  EXPECT_FALSE(fs::exists(dir_.path() / "sweep.csv"));

  choose(sweep, dir_.path() / "sweep.csv");
  press_button(sweep, GTK_RESPONSE_ACCEPT);
  EXPECT_EQ(answer("sweep"), saved(dir_.path() / "sweep.csv"));
  EXPECT_EQ(read_file_text(dir_.path() / "equity.csv"), testdata("equity.csv"));
  EXPECT_EQ(read_file_text(dir_.path() / "sweep.csv"), testdata("sweep.csv"));
}

}  // namespace
}  // namespace quandrel_lib
