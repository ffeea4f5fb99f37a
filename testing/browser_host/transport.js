// The browser test host's transport for the IPC bridge (platform/ipc/bridge.js): the
// prelude that hands the bridge the run's key and a post() over one WebSocket to this
// host (testing/browser_host/connection.h has the messages). Loaded before the bridge;
// the host fills in the key and the socket's address.
(() => {
  "use strict";
  document.currentScript?.remove();
  const socket = new WebSocket("__QUANDREL_IPC_URL__");
  const replies = new Map();
  const waiting = [];
  let nextId = 1;
  const closed = () => new Error("The connection to the back end closed.");

  socket.addEventListener("open", () => {
    for (const frame of waiting.splice(0)) socket.send(frame);
  });
  socket.addEventListener("message", (event) => {
    const text = String(event.data);
    const end = text.indexOf("\n");
    const seq = Number(text.slice(1, end));
    const body = text.slice(end + 1);
    if (text[0] === "b") {
      window.__QUANDREL_RECEIVE__(seq, body);
    } else if (text[0] === "a") {
      const reply = replies.get(seq);
      replies.delete(seq);
      reply?.resolve(body);
    }
  });
  socket.addEventListener("close", () => {
    for (const reply of replies.values()) reply.reject(closed());
    replies.clear();
  });

  window.__QUANDREL_BOOT__ = {
    key: "__QUANDREL_KEY__",
    post(text) {
      return new Promise((resolve, reject) => {
        if (socket.readyState > WebSocket.OPEN) return reject(closed());
        const id = nextId++;
        replies.set(id, { resolve, reject });
        const frame = `${id}\n${text}`;
        if (socket.readyState === WebSocket.OPEN) socket.send(frame);
        else waiting.push(frame);
      });
    },
  };
})();
