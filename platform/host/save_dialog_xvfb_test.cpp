// The GTK save dialog as the export commands use it: asked from a worker, shown without a
// nested main loop, with the proposed name, one CSV filter, local files only, and a
// question before an existing file is replaced; several may be open at once.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "platform/host/save_dialog.h"
#include "platform/host/test_window.h"
#include "testing/temp_dir.h"

namespace platform::host {
namespace {

using testing::TestWindow;
using Answer = std::expected<std::optional<std::filesystem::path>, std::string>;

const platform::ipc::SaveFileRequest trades{"trades.csv", "CSV", {"csv"}};

// The open dialogs of a given type, newest last.
template <class Is>
std::vector<GtkWindow*> open_windows(Is is) {
  std::vector<GtkWindow*> out;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    if (is(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
      out.push_back(GTK_WINDOW(l->data));
  }
  g_list_free(all);
  return out;
}

std::vector<GtkWindow*> choosers() {
  return open_windows([](gpointer w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); });
}

GtkWindow* wait_for_choosers(std::size_t count) {
  TestWindow& t = TestWindow::get();
  EXPECT_TRUE(t.wait_until([&] { return choosers().size() == count; }, std::chrono::seconds(10)));
  auto open = choosers();
  return open.empty() ? nullptr : open.back();
}

Answer wait_for(std::future<Answer>& answer) {
  if (!TestWindow::get().wait_until(
          [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
          std::chrono::seconds(10))) {
    return std::unexpected("no answer in time");
  }
  return answer.get();
}

void press_button(GtkWindow* dialog, int response) {
  gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response)));
}

// Points the chooser at `file` (its folder and name) and waits until it shows that folder.
void choose(GtkWindow* dialog, const std::filesystem::path& file) {
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_current_folder(chooser, file.parent_path().c_str());
  gtk_file_chooser_set_current_name(chooser, file.filename().c_str());
  TestWindow::get().wait_until(
      [&] {
        char* folder = gtk_file_chooser_get_current_folder(chooser);
        bool there = folder && file.parent_path() == folder;
        g_free(folder);
        return there;
      },
      std::chrono::seconds(5));
}

// Asks from a worker, as an export command does. The worker is detached: a failed test
// must not wait for a dialog nobody will close.
std::future<Answer> ask(GtkSaveDialog& dialog) {
  std::packaged_task<Answer()> task([&dialog] { return dialog.ask(trades); });
  auto answer = task.get_future();
  std::thread(std::move(task)).detach();
  return answer;
}

// GTK asks before replacing a file once the Save button has found that the file exists,
// in a loop of its own (gtk_dialog_run): the question is answered from a timer that loop
// runs.
struct AnswerQuestion {
  int response;
  int asked = 0;
  guint timer = 0;

  explicit AnswerQuestion(int response) : response(response) {
    timer = g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
          auto* self = static_cast<AnswerQuestion*>(data);
          auto open = open_windows([](gpointer w) { return GTK_IS_MESSAGE_DIALOG(w); });
          if (!open.empty()) {
            ++self->asked;
            gtk_dialog_response(GTK_DIALOG(open.front()), self->response);
          }
          return G_SOURCE_CONTINUE;
        },
        this);
  }
  ~AnswerQuestion() { g_source_remove(timer); }
};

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
