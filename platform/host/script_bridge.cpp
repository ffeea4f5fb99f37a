/*
 * Connects a WebKit view to the IPC router. The constructor injects the prelude with the key and
 * the bridge script into the top frame, registers a script-message handler with replies, and
 * watches load commits. Each message goes through on_message to take(), which decodes it, checks
 * the key, wraps the reply in a ScriptAnswer and routes the request built by the Outbox. The
 * Outbox is created with this bridge as its Transport, and its wake callback posts drain() onto
 * the main context. The destructor unregisters and disconnects before it closes the Outbox.
 */
#include "platform/host/script_bridge.h"

#include <cstdio>

#include "platform/host/guarded.h"
#include "platform/ipc/bridge_script.h"
#include "platform/ipc/invoke_key.h"
#include "platform/ipc/wire.h"

namespace platform::host {
namespace {

// Must match the detail of the signal name connected in the constructor; registration and
// unregistration both use this name.
constexpr const char* handler_name = "quandrel";

// One request's way back: the boxed WebKit reply and the context to build its value in.
class ScriptAnswer final : public platform::ipc::PendingAnswer {
 public:
  // Takes a reference to both, so an answer given after the signal has returned still has a reply
  // and a context. The destructor releases them.
  ScriptAnswer(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~ScriptAnswer() override {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }

  void answer(std::string text) override {
    // Wraps text's buffer without copying it; text lives until this function returns.
    GBytes* bytes = g_bytes_new_static(text.data(), text.size());
    JSCValue* value = jsc_value_new_string_from_bytes(context_, bytes);
    g_bytes_unref(bytes);
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

// Posts drain() of `outbox` to the main context; never runs it in place.
void wake(std::weak_ptr<platform::ipc::Outbox> outbox) {
  // The heap copy belongs to the source, and the destroy notify deletes it whether the callback
  // ran or not. Because the pointer is weak, a wake that is still queued after the Outbox is gone
  // does nothing.
  auto* held = new std::weak_ptr<platform::ipc::Outbox>(std::move(outbox));
  GSource* source = g_idle_source_new();
  // Raises the source from the idle priority that g_idle_source_new gives it to the default
  // priority, so drain competes with ordinary events instead of waiting until nothing else is
  // pending.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        guarded("delivering answers", [&] {
          if (auto o = static_cast<std::weak_ptr<platform::ipc::Outbox>*>(data)->lock()) o->drain();
        });
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<std::weak_ptr<platform::ipc::Outbox>*>(data); });
  g_source_attach(source, g_main_context_default());
  // After attaching, the context holds the only reference, and the source is freed once its
  // callback returns G_SOURCE_REMOVE.
  g_source_unref(source);
}

void add_top_frame_script(WebKitUserContentManager* manager, std::string_view source) {
  // Copied so that c_str() gives a NUL-terminated text, which a string_view does not promise.
  std::string text(source);
  WebKitUserScript* script =
      webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace

ScriptBridge::ScriptBridge(WebKitWebView* view, platform::ipc::Router& router, std::string key)
    : view_(view), router_(router), key_(std::move(key)) {
  // The wake callback needs the Outbox, which does not exist until create() returns, so the lambda
  // captures a cell that is filled right after. The cell holds a weak pointer, so the Outbox does
  // not keep itself alive through its own callback.
  auto self = std::make_shared<std::weak_ptr<platform::ipc::Outbox>>();
  outbox_ = platform::ipc::Outbox::create(*this, [self] { wake(*self); });
  *self = outbox_;

  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_);
  // The prelude, which carries the key, is added before the bridge script.
  add_top_frame_script(manager, platform::ipc::bridge_prelude(key_));
  add_top_frame_script(manager, platform::ipc::bridge_script());
  message_handler_ = g_signal_connect(manager, "script-message-with-reply-received::quandrel",
                                      G_CALLBACK(on_message), this);
  // A null world name registers the handler in the page's default script world.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name,
                                                                         nullptr);
  load_handler_ = g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
}

ScriptBridge::~ScriptBridge() {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_);
  // No new messages arrive once the handler is unregistered. Disconnecting both handlers before
  // `this` dies keeps WebKit from calling back into a destroyed bridge.
  webkit_user_content_manager_unregister_script_message_handler(manager, handler_name);
  g_signal_handler_disconnect(manager, message_handler_);
  g_signal_handler_disconnect(view_, load_handler_);
  outbox_->close();
}

void ScriptBridge::send_batch(std::uint64_t seq, std::string batch) {
  // GVariant strings must be UTF-8; the bridge still needs the batch number, or it would
  // hold back every later answer.
  if (!g_utf8_validate(batch.data(), static_cast<gssize>(batch.size()), nullptr)) {
    std::fprintf(stderr, "quandrel: a channel batch that is not UTF-8 was dropped\n");
    batch = "[]";
  }
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  // Sent as a double for the page's numbers, which is exact for seq values up to 2^53.
  g_variant_dict_insert_value(&arguments, "seq", g_variant_new_double(static_cast<double>(seq)));
  g_variant_dict_insert_value(&arguments, "batch", g_variant_new_string(batch.c_str()));
  // The function body names the dictionary's keys, seq and batch. The call is not awaited and its
  // result is ignored.
  webkit_web_view_call_async_javascript_function(view_, "__QUANDREL_RECEIVE__(seq, batch);", -1,
                                                 g_variant_dict_end(&arguments), nullptr, nullptr,
                                                 nullptr, nullptr, nullptr);
}

gboolean ScriptBridge::on_message(WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer self) {
  // Records whether the reply has been answered or handed to a ScriptAnswer. If take() leaves
  // before that, the reply is answered "internal error" so the page's call still settles.
  bool handed_over = false;
  guarded("taking a request",
          [&] { static_cast<ScriptBridge*>(self)->take(value, reply, handed_over); });
  if (!handed_over) webkit_script_message_reply_return_error_message(reply, "internal error");
  // Returning TRUE tells WebKit that this handler has taken the reply.
  return TRUE;
}

void ScriptBridge::take(JSCValue* value, WebKitScriptMessageReply* reply, bool& handed_over) {
  std::string text;
  // A value that is not a string leaves text empty, which decode_request rejects, so such a value
  // is refused below.
  if (jsc_value_is_string(value)) {
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // g_bytes_get_data may give null for empty bytes, so this falls back to an empty text.
    text.assign(data ? data : "", size);
    g_bytes_unref(bytes);
  }
  auto wire = platform::ipc::decode_request(text);
  // A request that fails to decode, or whose key is not the run's key, is refused here, before the
  // command or arguments are read.
  if (!wire || !platform::ipc::is_invoke_key(key_, wire->key)) {
    handed_over = true;
    webkit_script_message_reply_return_error_message(
        reply, "refused: the request does not carry this run's invoke key");
    return;
  }
  auto answer = std::make_unique<ScriptAnswer>(reply, jsc_value_get_context(value));
  handed_over = true;  // from here on the Reply answers, whatever happens
  router_.route(
      outbox_->request(std::move(wire->command), std::string(wire->arguments), std::move(answer)));
}

void ScriptBridge::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // Load commits mark a new page on the Outbox. The tests show that channel batches of the page
  // before a reload are then not delivered.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<ScriptBridge*>(self)->outbox_->new_page();
}

}  // namespace platform::host
