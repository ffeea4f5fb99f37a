/*
 * Keeps the web view on the page's own origin and trims its context menu. guard_page connects
 * decide to "decide-policy" and on_context_menu to "context-menu". decide allows a navigation only
 * when it is a fresh load of a URI on page_origin, refuses every new window, and lets a response
 * through only when WebKit supports its MIME type. It answers every decision itself.
 * on_context_menu removes each item not in the editing list and tidies the separators left behind.
 * Both bodies run in guarded, with fallbacks that refuse navigation or suppress the menu.
 */
#include "platform/host/page_guard.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/host/asset_scheme.h"
#include "platform/host/guarded.h"

namespace platform::host {
namespace {

bool on_our_origin(std::string_view uri) {
  return uri.starts_with(page_origin) &&
         (uri.size() == page_origin.size() || uri[page_origin.size()] == '/');
}

gboolean decide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                gpointer) {
  // If the body throws, the fallback of false refuses the navigation.
  bool allow = guarded(
      "deciding a navigation",
      [&] {
        switch (type) {
          case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
            const char* uri =
                webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            // Back/forward, reload and form resubmission are refused even on our origin. A null
            // URI is refused before on_our_origin reads it.
            return kind != WEBKIT_NAVIGATION_TYPE_BACK_FORWARD &&
                   kind != WEBKIT_NAVIGATION_TYPE_RELOAD &&
                   kind != WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED && uri && on_our_origin(uri);
          }
          // Every request for a new window is refused, whatever its URI.
          case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            return false;
          case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            return static_cast<bool>(webkit_response_policy_decision_is_mime_type_supported(
                WEBKIT_RESPONSE_POLICY_DECISION(decision)));
        }
        // Any decision type not listed above is refused.
        return false;
      },
      false);
  if (allow) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  // Returning TRUE means the decision was answered here with use or ignore.
  return TRUE;
}

bool editing_item(WebKitContextMenuItem* item) {
  // Only actions in this list survive, so an item whose stock action is not listed is removed.
  static constexpr WebKitContextMenuAction kept[] = {
      WEBKIT_CONTEXT_MENU_ACTION_COPY,
      WEBKIT_CONTEXT_MENU_ACTION_CUT,
      WEBKIT_CONTEXT_MENU_ACTION_PASTE,
      WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
      WEBKIT_CONTEXT_MENU_ACTION_DELETE,
      WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
      WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
      WEBKIT_CONTEXT_MENU_ACTION_UNICODE,
      WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
      WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
      WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
      WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
      WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR,
      WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
      WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD,
      WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD,
  };
  auto action = webkit_context_menu_item_get_stock_action(item);
  return std::find(std::begin(kept), std::end(kept), action) != std::end(kept);
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  // If the body throws, the fallback of TRUE means no menu is shown.
  return guarded(
      "building the context menu",
      [&] {
        // Keep the editing items; keep a separator only between two kept items.
        GList* items = g_list_copy(webkit_context_menu_get_items(menu));
        bool item_before = false;
        WebKitContextMenuItem* pending_separator = nullptr;
        for (GList* l = items; l; l = l->next) {
          auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
          if (webkit_context_menu_item_is_separator(item)) {
            // A separator is only held when a kept item precedes it and none is already held. For
            // example, [Copy, sep, Back, sep, Paste] becomes [Copy, sep, Paste]: Back is removed,
            // and the second separator is dropped because the first is still pending.
            if (item_before && !pending_separator) {
              pending_separator = item;
            } else {
              webkit_context_menu_remove(menu, item);
            }
          } else if (editing_item(item)) {
            item_before = true;
            // A kept item confirms the held separator, so that separator stays in the menu.
            pending_separator = nullptr;
          } else {
            webkit_context_menu_remove(menu, item);
          }
        }
        // A separator still pending at the end has no kept item after it, so it is removed.
        if (pending_separator) webkit_context_menu_remove(menu, pending_separator);
        g_list_free(items);
        // TRUE suppresses an empty menu. FALSE lets WebKit show the trimmed one.
        return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
      },
      TRUE);
}

}  // namespace

void guard_page(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace platform::host
