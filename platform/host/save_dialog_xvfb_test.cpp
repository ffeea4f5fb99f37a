// The GTK save dialog as the export commands use it: asked from a worker, shown without a
// nested main loop, with the proposed name, one CSV filter, local files only, and a
// question before an existing file is replaced; several may be open at once.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "platform/host/save_dialog.h"
#include "platform/host/test_save_dialog.h"
#include "platform/host/test_window.h"
#include "testing/temp_dir.h"

namespace platform::host {
namespace {

using testing::AnswerQuestion;
using testing::choose;
using testing::choosers;
using testing::press_button;
using testing::TestWindow;
using testing::wait_for_choosers;
using Answer = std::expected<std::optional<std::filesystem::path>, std::string>;

const platform::ipc::SaveFileRequest trades{"trades.csv", "CSV", {"csv"}};

Answer wait_for(std::future<Answer>& answer) {
  if (!TestWindow::get().wait_until(
          [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
          std::chrono::seconds(10))) {
    return std::unexpected("no answer in time");
  }
  return answer.get();
}

// Asks from a worker, as an export command does. The worker is detached: a failed test
// must not wait for a dialog nobody will close.
std::future<Answer> ask(GtkSaveDialog& dialog) {
  std::packaged_task<Answer()> task([&dialog] { return dialog.ask(trades); });
  auto answer = task.get_future();
  std::thread(std::move(task)).detach();
  return answer;
}

TEST(SaveDialog, ProposesTheNameWithOneFilterAndAnswersTheChosenPath) {
  GtkSaveDialog dialog(TestWindow::get().window().window());
  testing_support::TempDir dir;
  auto answer = ask(dialog);
  GtkWindow* open = wait_for_choosers(1);
  ASSERT_NE(open, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(open);
  EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));
  EXPECT_TRUE(gtk_file_chooser_get_local_only(chooser));
  char* name = gtk_file_chooser_get_current_name(chooser);
  EXPECT_STREQ(name, "trades.csv");
  g_free(name);
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  ASSERT_EQ(g_slist_length(filters), 1u);
  EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data)), "CSV");
  g_slist_free(filters);
  EXPECT_TRUE(gtk_window_get_modal(open));
  EXPECT_EQ(gtk_window_get_transient_for(open), TestWindow::get().window().window());

  choose(open, dir.path() / "trades.csv");
  press_button(open, GTK_RESPONSE_ACCEPT);
  EXPECT_EQ(wait_for(answer), Answer(dir.path() / "trades.csv"));
}

TEST(SaveDialog, CancellingAnswersNothing) {
  GtkSaveDialog dialog(TestWindow::get().window().window());
  auto answer = ask(dialog);
  GtkWindow* open = wait_for_choosers(1);
  ASSERT_NE(open, nullptr);
  press_button(open, GTK_RESPONSE_CANCEL);
  EXPECT_EQ(wait_for(answer), Answer(std::nullopt));
  EXPECT_TRUE(
      TestWindow::get().wait_until([] { return choosers().empty(); }, std::chrono::seconds(5)));
}

TEST(SaveDialog, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
  GtkSaveDialog dialog(TestWindow::get().window().window());
  testing_support::TempDir dir;
  auto file = dir.path() / "trades.csv";
  std::ofstream(file) << "keep";

  for (int replace : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_ACCEPT}) {
    auto answer = ask(dialog);
    GtkWindow* open = wait_for_choosers(1);
    ASSERT_NE(open, nullptr);
    choose(open, file);
    AnswerQuestion question(replace);
    press_button(open, GTK_RESPONSE_ACCEPT);
    // The chooser looks the file up first, and asks once it knows that it exists.
    EXPECT_TRUE(
        TestWindow::get().wait_until([&] { return question.asked > 0; }, std::chrono::seconds(5)))
        << "no question before replacing the file";
    if (replace == GTK_RESPONSE_CANCEL) {
      TestWindow::get().settle(std::chrono::milliseconds(200));
      EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
      press_button(open, GTK_RESPONSE_CANCEL);
      EXPECT_EQ(wait_for(answer), Answer(std::nullopt));
    } else {
      EXPECT_EQ(wait_for(answer), Answer(file));
    }
    TestWindow::get().wait_until([] { return choosers().empty(); }, std::chrono::seconds(5));
  }
  std::stringstream kept;
  kept << std::ifstream(file).rdbuf();
  EXPECT_EQ(kept.str(), "keep");  // the dialog only chooses; the export writes
}

TEST(SaveDialog, SeveralDialogsMayBeOpenAtOnce) {
  GtkSaveDialog dialog(TestWindow::get().window().window());
  testing_support::TempDir dir;
  auto first = ask(dialog);
  GtkWindow* one = wait_for_choosers(1);
  auto second = ask(dialog);
  wait_for_choosers(2);
  GtkWindow* two = choosers().back() == one ? choosers().front() : choosers().back();
  ASSERT_NE(one, two);
  press_button(two, GTK_RESPONSE_CANCEL);
  EXPECT_EQ(wait_for(second), Answer(std::nullopt));
  EXPECT_EQ(first.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  choose(one, dir.path() / "sweep.csv");
  press_button(one, GTK_RESPONSE_ACCEPT);
  EXPECT_EQ(wait_for(first), Answer(dir.path() / "sweep.csv"));
}

TEST(SaveDialog, AskingFromTheMainThreadIsAnErrorNotADeadlock) {
  GtkSaveDialog dialog(TestWindow::get().window().window());
  EXPECT_EQ(dialog.ask(trades),
            Answer(std::unexpected("the save dialog cannot be asked from the main thread")));
}

}  // namespace
}  // namespace platform::host
