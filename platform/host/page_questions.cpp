#include "platform/host/page_questions.h"

#include <gtk/gtk.h>

#include <string>

namespace platform::host {
namespace {

// The page's confirm() gets its answer when the dialog goes, however it goes (its response,
// or the window it belongs to closing), so the page never waits for ever.
void on_response(GtkDialog* question, gint response, gpointer dialog) {
  webkit_script_dialog_confirm_set_confirmed(static_cast<WebKitScriptDialog*>(dialog),
                                             response == GTK_RESPONSE_OK);
  gtk_widget_destroy(GTK_WIDGET(question));
}

void on_destroy(GtkWidget*, gpointer dialog) {
  auto* asked = static_cast<WebKitScriptDialog*>(dialog);
  webkit_script_dialog_close(asked);
  webkit_script_dialog_unref(asked);
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer title) {
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
  GtkWidget* question = gtk_message_dialog_new(
      parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", webkit_script_dialog_get_message(dialog));
  // English whatever the system's language, as every text of the interface is.
  gtk_dialog_add_buttons(GTK_DIALOG(question), "_Cancel", GTK_RESPONSE_CANCEL, "_OK",
                         GTK_RESPONSE_OK, nullptr);
  gtk_window_set_title(GTK_WINDOW(question), static_cast<const char*>(title));
  gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_OK);
  webkit_script_dialog_ref(dialog);
  g_signal_connect(question, "response", G_CALLBACK(on_response), dialog);
  g_signal_connect(question, "destroy", G_CALLBACK(on_destroy), dialog);
  gtk_widget_show(question);
  return TRUE;
}

}  // namespace

void ask_page_questions(WebKitWebView* view, std::string_view title) {
  g_signal_connect_data(
      view, "script-dialog", G_CALLBACK(on_script_dialog), g_strndup(title.data(), title.size()),
      [](gpointer text, GClosure*) { g_free(text); }, GConnectFlags(0));
}

}  // namespace platform::host
