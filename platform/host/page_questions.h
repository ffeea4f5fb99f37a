// The page's yes/no questions (window.confirm: discarding unsaved changes, deleting a saved
// strategy) in a GTK message dialog of the window, titled with the window's own title.
//
// WebKit's own dialog would be titled "JavaScript - " and the page's address. Ours is modal
// and transient for the window, shows the question with "Cancel" and "OK" (in English
// whatever the system's language; OK the default, as in WebKit's), and answers the page as
// confirm() does: true for OK, false for Cancel, Escape or closing the dialog. It is shown
// without a nested main loop: the page waits for its answer, the window goes on drawing.
// Other script dialogs (alert, prompt, the question before leaving a page) keep WebKit's,
// which the page never asks for.
//
// Thread safety: main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace platform::host {

// Connects the questions of `view` for the view's life; `title` is copied.
void ask_page_questions(WebKitWebView* view, std::string_view title);

}  // namespace platform::host
