// The page's confirm() in the real window under Xvfb: a GTK message dialog of the window
// titled "Quandrel" that shows the question and answers it as confirm() does. The first
// question is written to page_question.png (the screen around the window): open it and look.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/host/test_save_dialog.h"
#include "platform/host/test_window.h"

namespace platform::host {
namespace {

using namespace std::chrono_literals;
using testing::open_windows;
using testing::TestWindow;

std::vector<GtkWindow*> questions() {
  return open_windows([](gpointer w) { return GTK_IS_MESSAGE_DIALOG(w); });
}

// Writes the screen under the window, the question over it, to `name`.
void screenshot(GtkWindow* window, const char* name) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  int x = 0, y = 0;
  gdk_window_get_origin(gdk, &x, &y);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(
      gdk_get_default_root_window(), x, y, gdk_window_get_width(gdk), gdk_window_get_height(gdk));
  ASSERT_NE(shot, nullptr);
  EXPECT_TRUE(gdk_pixbuf_save(shot, name, "png", nullptr, nullptr));
  g_object_unref(shot);
}

TEST(PageQuestions, AreAskedInADialogTitledQuandrelAndAnsweredAsConfirmAnswers) {
  TestWindow& t = TestWindow::get();
  const struct {
    const char* what;
    int response;  // what the user does
    const char* answer;
  } cases[] = {
      {"Cancel", GTK_RESPONSE_CANCEL, "false"},
      {"OK", GTK_RESPONSE_OK, "true"},
      {"closing the dialog", GTK_RESPONSE_DELETE_EVENT, "false"},
  };
  bool first = true;
  for (const auto& c : cases) {
    // Not awaited: confirm() holds the page's script until it is answered.
    const char* ask = "window.answer = confirm('Discard unsaved changes to 0DTE iron condor?')";
    webkit_web_view_evaluate_javascript(t.view(), ask, -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
    ASSERT_TRUE(t.wait_until([] { return questions().size() == 1; }, 10s)) << c.what;
    GtkWindow* question = questions().front();
    EXPECT_STREQ(gtk_window_get_title(question), "Quandrel");
    gchar* text = nullptr;
    g_object_get(question, "text", &text, nullptr);
    EXPECT_STREQ(text, "Discard unsaved changes to 0DTE iron condor?");
    g_free(text);
    EXPECT_TRUE(gtk_window_get_modal(question));
    EXPECT_EQ(gtk_window_get_transient_for(question), t.window().window());
    // In English under the program's German locale.
    for (const auto& [response, label] :
         {std::pair{GTK_RESPONSE_CANCEL, "_Cancel"}, {GTK_RESPONSE_OK, "_OK"}}) {
      GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(question), response);
      ASSERT_NE(button, nullptr) << label;
      EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(button)), label);
    }
    if (first) {
      t.settle(500ms);  // drawn
      screenshot(t.window().window(), "page_question.png");
      first = false;
    }
    if (c.response == GTK_RESPONSE_DELETE_EVENT) {
      gtk_window_close(question);
    } else {
      testing::press_button(question, c.response);
    }
    EXPECT_TRUE(t.wait_until([] { return questions().empty(); }, 5s)) << c.what;
    EXPECT_EQ(t.js("return window.answer"), c.answer) << c.what;
  }
}

}  // namespace
}  // namespace platform::host
