// The page's side of the IPC bridge (platform/ipc/bridge_script.h documents its API).
// Runs at document start in the top frame, after the host's prelude and before any page
// script, so it captures what it uses before the page can change it.
(() => {
  "use strict";
  const boot = window.__QUANDREL_BOOT__;
  delete window.__QUANDREL_BOOT__;
  if (window !== window.top || !boot || typeof boot.key !== "string") return;

  const key = boot.key;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  let post = boot.post;
  if (typeof post !== "function") {
    const handler = window.webkit.messageHandlers.quandrel;
    const postMessage = handler.postMessage;
    post = (text) => postMessage.call(handler, text);
  }

  const channels = new Map();
  let nextChannel = 1;
  let delivered = 0;  // the last batch handled, in the host's order
  const early = new Map();  // batches that arrived before one sent earlier
  let waiting = [];  // answers that must wait until a batch has been handled

  function settle(after, ok, value, resolve, reject) {
    if (after <= delivered) {
      (ok ? resolve : reject)(value);
    } else {
      waiting.push({ after, ok, value, resolve, reject });
    }
  }

  function receive(seq, text) {
    early.set(seq, text);
    while (early.has(delivered + 1)) {
      const batch = early.get(delivered + 1);
      early.delete(delivered + 1);
      delivered += 1;
      let items;
      try {
        items = parse(batch);
      } catch (error) {
        console.error("quandrel: an unreadable channel batch was dropped", error);
        continue;
      }
      for (let i = 0; i + 1 < items.length; i += 2) {
        const channel = channels.get(items[i]);
        if (channel && typeof channel.onmessage === "function") {
          try {
            channel.onmessage(items[i + 1]);
          } catch (error) {
            console.error(error);
          }
        }
      }
    }
    const ready = waiting.filter((w) => w.after <= delivered);
    waiting = waiting.filter((w) => w.after > delivered);
    for (const w of ready) (w.ok ? w.resolve : w.reject)(w.value);
  }

  function invoke(cmd, args = {}) {
    return new Promise((resolve, reject) => {
      const text = "[" + stringify(key) + "," + stringify(String(cmd)) + "," +
        stringify(args) + "]";
      post(text).then((reply) => {
        const [after, ok, value] = parse(reply);
        settle(after, ok, value, resolve, reject);
      }, reject);
    });
  }

  class Channel {
    #id;
    constructor(onmessage) {
      this.#id = nextChannel++;
      this.onmessage = onmessage;
      channels.set(this.#id, this);
    }
    get id() {
      return this.#id;
    }
    toJSON() {
      return "__CHANNEL__:" + this.#id;
    }
  }
  Object.freeze(Channel.prototype);
  Object.freeze(Channel);

  const fixed = { enumerable: false, configurable: false, writable: false };
  Object.defineProperty(window, "__QUANDREL__", {
    ...fixed,
    value: Object.freeze({ invoke, Channel }),
  });
  Object.defineProperty(window, "__QUANDREL_RECEIVE__", { ...fixed, value: receive });
})();
