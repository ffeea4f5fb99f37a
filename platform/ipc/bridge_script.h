// The IPC bridge as the page sees it: a script that every host injects at document start
// into the top frame only, before any script of the page runs (platform/ipc/bridge.js).
//
// Page-side API (stable: the interface's command client is written against it):
//
//   window.__QUANDREL__.invoke(cmd, args) -> Promise
//       Sends the command `cmd` (a string) with `args` (an object, {} when omitted; it is
//       sent as JSON.stringify(args)). The promise resolves with the JSON answer, parsed,
//       and rejects with the error value, parsed: an error object of the command, or a
//       string for the IPC layer's plain-text refusals (unknown command, unreadable
//       argument, a host facility not granted). A request the host cannot take at all
//       (no bridge key, say) rejects with an Error. Every call settles exactly once.
//
//   const ch = new window.__QUANDREL__.Channel(onmessage)
//       An ordered channel: pass it as an argument value (invoke("load_chain",
//       {onProgress: ch, ...})); it travels as "__CHANNEL__:<ch.id>". Each message the
//       back end sends on it reaches ch.onmessage(value) once, parsed, in the order sent,
//       and every message sent before the answer of the call that carries the channel is
//       handled before that call's promise settles. ch.onmessage may be reassigned.
//
//   window.__QUANDREL__ exists only in a page that runs inside a host: its presence is
//   how the interface knows where it runs. The object and Channel are frozen.
//
// Host side: a host injects bridge_prelude(key) and then bridge_script() (both at
// document start, top frame only). The prelude hands the bridge the run's invoke key,
// which the bridge keeps in its closure and removes from the page; every request carries
// it (platform/ipc/wire.h has the texts that cross). The bridge reaches the host through
// window.webkit.messageHandlers.quandrel.postMessage (a handler with replies), unless the
// prelude's object names another transport: {key, post(text) -> Promise<reply text>}, as a
// browser test host over a WebSocket does. Channel batches come back through
// window.__QUANDREL_RECEIVE__(seq, batch) (wire.h: encode_batch).
//
// The content-security policy names the bridge's hash (bridge_script_hash), so a host
// that serves the bridge as an inline <script> of the page may; the prelude, which holds
// the key, is never inline.
#pragma once

#include <string>
#include <string_view>

namespace platform::ipc {

// The bridge's text (fixed when the program is built).
std::string_view bridge_script();

// "'sha256-<base64>'": the CSP source of bridge_script(), computed when it was built.
std::string_view bridge_script_hash();

// The per-run prelude that hands `key` (the invoke key, platform/ipc/invoke_key.h) to the
// bridge. Holds the key: never log or show it.
std::string bridge_prelude(std::string_view key);

}  // namespace platform::ipc
