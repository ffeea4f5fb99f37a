/*
 * Shows the save-file chooser on the main thread for a caller on a worker thread and hands the
 * answer back through a promise. ask() puts the request, the parent and a promise in a heap
 * Pending, posts show() to the default main context and blocks on the future. show() builds and
 * shows the native chooser and passes the Pending to on_response, which sets the promise and
 * deletes it. If the chooser was not shown, show() sets an error and deletes the Pending itself.
 */
#include "platform/host/save_dialog.h"

#include <future>

#include "platform/host/guarded.h"

namespace platform::host {
namespace {

using Answer = std::expected<std::optional<std::filesystem::path>, std::string>;

// Lives on the heap from ask() until on_response, or the failure path in show(), deletes it.
struct Pending {
  platform::ipc::SaveFileRequest request;
  GtkWindow* parent;
  std::promise<Answer> answer;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  // Stays "nothing" unless the response is accept, so Cancel and closing the dialog both answer
  // nothing.
  Answer answer = std::nullopt;
  guarded("answering the save dialog", [&] {
    if (response != GTK_RESPONSE_ACCEPT) return;
    GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
    char* path = file ? g_file_get_path(file) : nullptr;
    if (path) {
      answer = std::filesystem::path(path);
    } else {
      answer = std::unexpected("the chosen location is not a local file");
    }
    g_free(path);
    if (file) g_object_unref(file);
  });
  // The promise is set before the Pending is deleted: the blocked worker wakes with the answer,
  // and the Pending is not used after this.
  pending->answer.set_value(std::move(answer));
  delete pending;
  // Drops the reference from gtk_file_chooser_native_new, which kept the chooser alive while it
  // was shown.
  g_object_unref(dialog);
}

gboolean show(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  guarded("showing the save dialog", [&] {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        "Save File", pending->parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, pending->request.proposed_name.c_str());
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, pending->request.filter_name.c_str());
    for (const auto& extension : pending->request.extensions) {
      gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    // Clearing the pointer marks the hand-off. If the lambda leaves before this line, pending is
    // still set and the fallback below answers.
    pending = nullptr;  // on_response owns it now
  });
  if (pending) {  // the dialog could not be shown
    pending->answer.set_value(std::unexpected("the save dialog could not be shown"));
    delete pending;
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

Answer GtkSaveDialog::ask(const platform::ipc::SaveFileRequest& request) {
  // From the main thread, get() would block the very loop that has to run show(), and the call
  // would never return.
  if (std::this_thread::get_id() == main_thread_) {
    return std::unexpected("the save dialog cannot be asked from the main thread");
  }
  auto* pending = new Pending{request, parent_, {}};
  auto answer = pending->answer.get_future();
  // From a worker this is dispatched later by the main loop, while the worker waits on get().
  g_main_context_invoke(g_main_context_default(), show, pending);
  return answer.get();
}

}  // namespace platform::host
