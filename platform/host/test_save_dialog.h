// Test support: finding and answering GTK's save dialog as a user would, while the main
// loop keeps running (TestWindow::wait_until). The dialog tests of platform/host and the
// export tests through the real window share it.
//
// Runs only under a display (testing/with-xvfb); header-only, for test programs alone.
// Thread safety: main thread.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "platform/host/test_window.h"

namespace platform::host::testing {

// The open (visible) top-level windows for which `is` holds, newest last.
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

// The open file choosers.
inline std::vector<GtkWindow*> choosers() {
  return open_windows([](gpointer w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); });
}

// Waits until `count` choosers are open and answers the newest, or null.
inline GtkWindow* wait_for_choosers(std::size_t count) {
  TestWindow& t = TestWindow::get();
  EXPECT_TRUE(t.wait_until([&] { return choosers().size() == count; }, std::chrono::seconds(10)));
  auto open = choosers();
  return open.empty() ? nullptr : open.back();
}

// Clicks the dialog's button of `response` (GTK_RESPONSE_ACCEPT: Save, _CANCEL: Cancel).
inline void press_button(GtkWindow* dialog, int response) {
  gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response)));
}

// Points the chooser at `file` (its folder and name) and waits until it shows that folder.
inline void choose(GtkWindow* dialog, const std::filesystem::path& file) {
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

// GTK asks before replacing a file once the Save button has found that the file exists,
// in a loop of its own (gtk_dialog_run): the question is answered from a timer that loop
// runs, with `response` (GTK_RESPONSE_ACCEPT replaces, _CANCEL keeps the file), for as
// long as the object lives.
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
  AnswerQuestion(const AnswerQuestion&) = delete;
  AnswerQuestion& operator=(const AnswerQuestion&) = delete;
};

}  // namespace platform::host::testing
