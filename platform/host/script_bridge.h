// The desktop side of the IPC bridge (platform/ipc/bridge_script.h is the page's side):
// injects the prelude with the run's invoke key and the bridge script into the top frame
// of every page at document start, takes the page's requests through a script-message
// handler with replies ("quandrel"), and sends answers and channel batches back through
// the one Outbox of the view.
//
// A request is taken only when it is a text of the bridge's form carrying this run's key;
// anything else (a subframe has no bridge and no key) is refused with an error message
// before it is read any further, and the key is never written anywhere. A taken request
// goes to the Router with a Reply that settles the page's call exactly once. Channel
// batches are handed to the page with window.__QUANDREL_RECEIVE__; the page load they
// belong to is the view's current one (new_page on every committed load).
//
// Thread safety: built, fed and destroyed on the main thread; the Replies and Channels it
// hands out may be used from any thread.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "platform/ipc/outbox.h"
#include "platform/ipc/router.h"

namespace platform::host {

class ScriptBridge final : public platform::ipc::Transport {
 public:
  // Borrows `view` and `router` for its life; `key` is the run's invoke key.
  ScriptBridge(WebKitWebView* view, platform::ipc::Router& router, std::string key);
  ~ScriptBridge() override;
  ScriptBridge(const ScriptBridge&) = delete;
  ScriptBridge& operator=(const ScriptBridge&) = delete;

  // Transport: one batch to the current page.
  void send_batch(std::uint64_t seq, std::string batch) override;

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  void take(JSCValue* value, WebKitScriptMessageReply* reply, bool& handed_over);

  WebKitWebView* view_;
  platform::ipc::Router& router_;
  std::string key_;
  std::shared_ptr<platform::ipc::Outbox> outbox_;
  gulong message_handler_ = 0;
  gulong load_handler_ = 0;
};

}  // namespace platform::host
